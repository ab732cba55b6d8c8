// One timed run of the Word or PowerPoint writer, in a process of its own so that the peak
// memory belongs to that run alone.
//   bench_scriitoare word <markdown file> <out.docx> [memorie]
//   bench_scriitoare pptx <arguments.json> <out.pptx> [memorie]
// Prints the call's wall and CPU milliseconds, the writer's result, and the resident memory
// before the call and at its peak. With "memorie", a small write to "<out>.incalzire.<ext>"
// comes first, so that code pages and one-time set-up count in "before" and the peak reflects
// the call's own data; the timed runs go without it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "client/scriitoare/scrie_powerpoint.hpp"
#include "client/scriitoare/scrie_word.hpp"

namespace {

long kbDinStatus(const char* cheie) {
    std::ifstream f("/proc/self/status");
    std::string linie;
    while (std::getline(f, linie))
        if (linie.rfind(cheie, 0) == 0) return std::stol(linie.substr(linie.find(':') + 1));
    return -1;
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "folosire: %s word|pptx <intrare> <iesire> [memorie]\n", argv[0]);
        return 2;
    }
    const std::string mod = argv[1], iesire = argv[3];
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string intrare = s.str();

    const bool word = mod == "word";
    const std::string incalzire = iesire + ".incalzire" + iesire.substr(iesire.rfind('.'));
    if (word)
        velmora::ScrieWord(incalzire, "# x\n- y\n\n|a|b|\n", false);
    else
        velmora::ScriePowerPoint(incalzire, R"({"slides":[{"title":"x","bullets":["y"]}]})");
    std::remove(incalzire.c_str());

    const long inainte = kbDinStatus("VmRSS:");
    const double cpu0 = cpuMs();
    auto t0 = std::chrono::steady_clock::now();
    std::string rezultat = word ? velmora::ScrieWord(iesire, intrare, false)
                                : velmora::ScriePowerPoint(iesire, intrare);
    auto t1 = std::chrono::steady_clock::now();
    const double cpu1 = cpuMs();
    const long varf = kbDinStatus("VmHWM:");

    std::printf("ms %.1f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::printf("cpu_ms %.1f\n", cpu1 - cpu0);
    std::printf("rezultat %s\n", rezultat.c_str());
    std::printf("rss_inainte_kb %ld\nrss_varf_kb %ld\n", inainte, varf);
    return rezultat.rfind("am scris", 0) == 0 ? 0 : 1;
}
