/*
 * Splits a slash-separated path into its last element and its extension, returning views into the
 * caller's string that stay valid only as long as that string. areExtensia and numeDocument both
 * build on extensieCale.
 */
#include "client/scriitoare/cale_document.hpp"

#include <strings.h>

namespace velmora {

std::string_view extensieCale(std::string_view cale) {
    size_t bara = cale.rfind('/');
    size_t inceput = bara == std::string_view::npos ? 0 : bara + 1;
    size_t punct = cale.rfind('.');
    // A dot before the last slash belongs to a directory, so "/a.b/c" has no extension and its
    // name stays "c".
    if (punct == std::string_view::npos || punct < inceput) return {};
    return cale.substr(punct);
}

bool areExtensia(std::string_view cale, std::string_view extensie) {
    std::string_view e = extensieCale(cale);
    return e.size() == extensie.size() &&
           ::strncasecmp(e.data(), extensie.data(), extensie.size()) == 0;
}

std::string_view numeDocument(std::string_view cale) {
    size_t bara = cale.rfind('/');
    std::string_view nume = bara == std::string_view::npos ? cale : cale.substr(bara + 1);
    nume.remove_suffix(extensieCale(cale).size());
    return nume;
}

}  // namespace velmora
