// Times the Excel tool on a prepared argument file, and the package read and rewrite that the
// cells mode is measured against. Prints seconds of the call and the process's peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "client/scriitoare/registru.hpp"
#include "client/scriitoare/scrie_excel.hpp"

namespace {

// Sizes the string by seeking to the end. A file that cannot be opened gives an empty string, and
// a short read trims the result to the bytes actually read.
std::string citeste(const char* cale) {
    std::string text;
    if (FILE* f = std::fopen(cale, "rb")) {
        std::fseek(f, 0, SEEK_END);
        text.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
    }
    return text;
}

// Peak resident set of this process so far, which Linux reports in kibibytes.
long varfKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "folosire: bench_excel unealta ARGUMENTE.json TINTA.xlsx\n"
                     "          bench_excel pachet SURSA.xlsx TINTA.xlsx\n";
        return 2;
    }
    const std::string mod = argv[1];
    const auto inceput = std::chrono::steady_clock::now();
    std::string rezultat;
    if (mod == "unealta") {
        const std::string argumente = citeste(argv[2]);
        // The clock restarts after the argument file is read, so apel_s covers only the tool call
        // while total_s also includes the read.
        const auto t0 = std::chrono::steady_clock::now();
        rezultat = velmora::ScrieExcel(argv[3], argumente);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("apel_s=%.3f\n", s);
    } else {
        auto r = velmora::Registru::Deschide(argv[2]);
        if (!r) {
            std::cerr << r.eroare.text() << "\n";
            return 1;
        }
        if (velmora::Eroare e = r.valoare.Salveaza(argv[3])) {
            std::cerr << e.text() << "\n";
            return 1;
        }
        rezultat = "pachet rescris";
    }
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inceput).count();
    std::printf("total_s=%.3f varf_kib=%ld\n%s\n", total, varfKiB(), rezultat.substr(0, 200).c_str());
    // Only the first 200 characters of the result are printed, and a result that begins with
    // eroare makes the exit status 1.
    return rezultat.rfind("eroare", 0) == 0 ? 1 : 0;
}
