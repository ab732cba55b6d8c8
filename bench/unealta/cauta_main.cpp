// The find_file walk over chosen roots, for timing against find and fd: prints the report as
// the agent would get it.
#include <cstdio>
#include <string>

#include "client/unelte/cauta_fisier.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "folosire: %s NUME RADACINA...\n", argv[0]);
        return 2;
    }
    velmora::OptiuniCautare o;
    for (int i = 2; i < argc; ++i) o.radacini.push_back(argv[i]);
    const std::string r = velmora::CautaFisier(argv[1], 200, o);
    std::fwrite(r.data(), 1, r.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
