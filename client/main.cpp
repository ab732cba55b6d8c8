// Process entry: the constant tables, the configuration, then the window until it closes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/aplicatie/configurare.hpp"
#include "client/aplicatie/operatii.hpp"
#include "client/fereastra/ruleaza.hpp"

int main(int argc, char** argv) {
    // The operation tables are built first, before any argument or environment value is read.
    velmora::ConstruiesteTabelulOperatiilor();

    // argv[0] is left out of the arguments; getenv gives null when the variable is unset.
    const std::vector<std::string> argumente(argv + 1, argv + argc);
    const velmora::Configurare c =
        velmora::CitesteConfigurarea(argumente, std::getenv("VELMORA_SERVER"));
    // A non-negative iesire means stop now: 0 prints the message to standard output, any other
    // value to standard error, and that value is the exit status.
    if (c.iesire >= 0) {
        std::FILE* iesire = c.iesire == 0 ? stdout : stderr;
        std::fputs(c.mesaj.c_str(), iesire);
        return c.iesire;
    }
    return velmora::RuleazaFereastra(argv[0], c.adrese);
}
