// Runs one local tool as a tool request from the server would run it, without the approval
// step and without a server, and prints its result text unchanged.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "client/cititoare/citeste_pdf.hpp"
#include "client/unelte/citeste_folder.hpp"
#include "client/unelte/executa_local.hpp"
#include "client/unelte/schimburi_http.hpp"
#include "comun/json_brut.hpp"
#include "comun/unelte_locale.hpp"

namespace {

std::string caleDin(std::string_view arg) {
    std::string cale;
    if (auto o = velmora::ObiectBrut::Citeste(arg)) {
        if (o.valoare.text("path", cale)) cale.clear();
    }
    return cale;
}

std::string ruleaza(const std::string& unealta, const std::string& arg) {
    using namespace velmora;
    if (!EsteUnealtaLocala(unealta))
        return "unealta " + unealta + " nu e permisă pe acest calculator";
    if (unealta == "read_pdf") return CitestePdf(caleDin(arg));
    // No account is signed in here, so the upload stops where it needs the token.
    if (unealta == "trimite_fisier") return TrimiteFisierLa(caleDin(arg), "", "");
    if (unealta == "indexeaza_local") return ScrieFisiereIndexate(CitesteFolder(caleDin(arg)));
    return ExecutaLocal(unealta, arg);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "folosire: %s UNEALTA 'ARGUMENTE_JSON' (sau - pentru intrarea standard)\n",
                     argc > 0 ? argv[0] : "velmora-unealta");
        return 2;
    }
    std::string arg = argv[2];
    if (arg == "-") {
        arg.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    const std::string text = ruleaza(argv[1], arg);
    size_t scris = 0;
    while (scris < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + scris, text.size() - scris);
        if (n <= 0) return 1;
        scris += static_cast<size_t>(n);
    }
    return 0;
}
