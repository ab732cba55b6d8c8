/*
 * Turns the command-line arguments and the environment value into the list of server addresses. A
 * non-empty environment value replaces the built-in default, and a -server option replaces both.
 * Help and errors end parsing with an exit status and a usage text that shows the default in
 * effect.
 */
#include "client/aplicatie/configurare.hpp"

#include "client/baza/text.hpp"

#ifndef VELMORA_ADRESE_IMPLICITE
// A build can define its own list before this point.
#define VELMORA_ADRESE_IMPLICITE "http://127.0.0.1:7788,http://velmora.local:7788,https://velmora.ro"
#endif

namespace velmora {
namespace {

constexpr std::string_view kAjutor = "adresele serverului Velmora, separate prin virgulă";

// The usage text shows the default actually in effect, the environment's value if it was set.
std::string utilizare(std::string_view implicit) {
    std::string s = "Utilizare: velmora [-server ADRESE]\n  -server ADRESE\n    \t";
    s.append(kAjutor);
    s.append(" (implicit \"");
    s.append(implicit);
    s.append("\")\n");
    return s;
}

}  // namespace

std::string_view AdreseImplicite() { return VELMORA_ADRESE_IMPLICITE; }

std::vector<std::string> imparteAdresele(std::string_view valoare) {
    std::vector<std::string> adrese;
    size_t i = 0;
    // The loop condition i <= size also handles the piece after the last comma. For " a , ,b," the
    // pieces are " a ", " ", "b" and "", and the result is a, b. An empty input gives one empty
    // piece, which is dropped.
    while (i <= valoare.size()) {
        size_t j = valoare.find(',', i);
        if (j == std::string_view::npos) j = valoare.size();
        const std::string_view bucata = taieSpatii(valoare.substr(i, j - i));
        if (!bucata.empty()) adrese.emplace_back(bucata);
        i = j + 1;
    }
    return adrese;
}

Configurare CitesteConfigurarea(const std::vector<std::string>& argumente, const char* server) {
    const std::string implicit =
        server && *server ? std::string(server) : std::string(AdreseImplicite());
    std::string valoare = implicit;
    Configurare c;
    // Any error sets status 2 and prefixes the reason to the usage text.
    const auto gresit = [&](const std::string& motiv) {
        c.iesire = 2;
        c.mesaj = motiv + "\n" + utilizare(implicit);
        return c;
    };
    for (size_t i = 0; i < argumente.size(); ++i) {
        const std::string& a = argumente[i];
        // "--" stops parsing, and the arguments after it are ignored.
        if (a == "--") break;
        if (a.size() < 2 || a[0] != '-') return gresit("argument neașteptat: " + a);
        // One dash or two dashes are accepted, so "-server" and "--server" are the same option.
        std::string nume = a.substr(a[1] == '-' ? 2 : 1);
        std::string dupaEgal;
        bool areEgal = false;
        if (const size_t eq = nume.find('='); eq != std::string::npos) {
            dupaEgal = nume.substr(eq + 1);
            nume.resize(eq);
            areEgal = true;
        }
        if (nume == "h" || nume == "help") {
            c.iesire = 0;
            c.mesaj = utilizare(implicit);
            return c;
        }
        if (nume != "server") return gresit("opțiune necunoscută: -" + nume);
        // A value given after '=' is used as is, even when empty. A later -server replaces an
        // earlier one.
        if (areEgal) {
            valoare = dupaEgal;
        } else if (i + 1 < argumente.size()) {
            valoare = argumente[++i];
        } else {
            return gresit("opțiunea -server cere o valoare");
        }
    }
    c.adrese = imparteAdresele(valoare);
    return c;
}

}  // namespace velmora
