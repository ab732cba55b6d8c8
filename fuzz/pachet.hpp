#pragma once
// Turns a fuzzer input into an Office package on disk. An input that starts with "PK" is taken
// as the zip archive itself, so the zip layer is mutated too; anything else is a list of parts
//
//   ==> word/document.xml
//   <w:document>...</w:document>
//   ==> word/styles.xml
//   ...
//
// zipped by the client's own package writer, so that mutations land in the XML the readers
// decode instead of in compressed bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/scriitoare/scrie_zip.hpp"
#include "fuzz/verifica.hpp"

namespace velmora::fuzz {

// One scratch folder per process, in memory when the system offers it, removed on exit.
inline const std::string& dosarLucru() {
    static const std::string dosar = [] {
        std::string sablon = std::filesystem::exists("/dev/shm") ? "/dev/shm/velmora-fuzz-XXXXXX"
                                                                 : "/tmp/velmora-fuzz-XXXXXX";
        if (!mkdtemp(sablon.data())) std::abort();
        static std::string deSters = sablon;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(deSters, ec);
        });
        return sablon;
    }();
    return dosar;
}

inline std::vector<parteZip> parti(std::string_view intrare) {
    static constexpr std::string_view kSemn = "==> ";
    std::vector<parteZip> r;
    size_t i = intrare.substr(0, kSemn.size()) == kSemn ? 0 : intrare.find("\n==> ");
    if (i == std::string_view::npos) return r;
    if (i > 0) ++i;
    while (i < intrare.size()) {
        const size_t capNume = intrare.find('\n', i);
        parteZip p;
        p.nume = std::string(intrare.substr(i + kSemn.size(), capNume == std::string_view::npos
                                                                  ? std::string_view::npos
                                                                  : capNume - i - kSemn.size()));
        if (capNume == std::string_view::npos) {
            r.push_back(std::move(p));
            break;
        }
        const size_t urmator = intrare.find("\n==> ", capNume);
        const size_t sfarsit = urmator == std::string_view::npos ? intrare.size() : urmator;
        p.continut = std::string(intrare.substr(capNume + 1, sfarsit - capNume - 1));
        r.push_back(std::move(p));
        if (urmator == std::string_view::npos) break;
        i = urmator + 1;
    }
    return r;
}

// Writes the package for `intrare` at `nume` inside the scratch folder and returns its path;
// empty when the input names no part (the readers are then given a file that is no archive).
inline std::string scriePachet(std::string_view intrare, const std::string& nume) {
    const std::string cale = dosarLucru() + "/" + nume;
    if (intrare.substr(0, 2) != "PK") {
        const auto p = parti(intrare);
        if (!p.empty() && !scrieZip(cale, p)) return cale;
    }
    FILE* f = std::fopen(cale.c_str(), "wb");
    if (!f) std::abort();
    if (!intrare.empty()) std::fwrite(intrare.data(), 1, intrare.size(), f);
    std::fclose(f);
    return cale;
}

}  // namespace velmora::fuzz
