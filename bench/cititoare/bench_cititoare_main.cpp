// One read of one input by our readers: bench_cititoare office|pdf|folder|lista PATH.
// Prints the output size and the wall time (peak memory is measured from outside); for a PDF
// also the last page read, for "lista" the indexed files, one per line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/cititoare/citeste_office.hpp"
#include "client/cititoare/citeste_pdf.hpp"
#include "client/unelte/citeste_folder.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "folosire: %s office|pdf|folder CALE\n", argv[0]);
        return 2;
    }
    const std::string fel = argv[1];
    const auto t0 = std::chrono::steady_clock::now();
    size_t octeti = 0, fisiere = 0;
    int ultima = 0;
    if (fel == "office") {
        octeti = velmora::CitesteOffice(argv[2]).size();
    } else if (fel == "pdf") {
        const std::string t = velmora::CitestePdf(argv[2]);
        octeti = t.size();
        const size_t i = t.rfind("--- pagina ");
        if (i != std::string::npos) ultima = std::atoi(t.c_str() + i + 11);
    } else if (fel == "lista") {
        for (const auto& x : velmora::CitesteFolder(argv[2])) std::printf("%s\n", x.Cale.c_str());
        return 0;
    } else {
        const auto f = velmora::CitesteFolder(argv[2]);
        fisiere = f.size();
        for (const auto& x : f) octeti += x.Text.size();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s %zu octeti %zu fisiere %.3f s ultima %d\n", fel.c_str(), octeti, fisiere, s,
                ultima);
}
