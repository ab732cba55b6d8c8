/*
 * Drives expat and forwards its events to a subclass's hooks by local name. Each static handler
 * gets the FluxXml back from the parser's user data. It calls a hook only while the state is
 * Continua, so nothing reaches a subclass after opreste or a fault. The state leaves Continua at
 * most once and then stays put, and later calls to Hraneste return it without parsing.
 */
#include "client/cititoare/xml_flux.hpp"

#include <limits>

namespace velmora {

// If expat cannot create a parser, p_ stays null and the first Hraneste reports Defect.
FluxXml::FluxXml() : p_(XML_ParserCreate(nullptr)) {
    XML_SetUserData(p_, this);
    XML_SetElementHandler(p_, &FluxXml::laInceput, &FluxXml::laSfarsit);
    XML_SetCharacterDataHandler(p_, &FluxXml::laText);
    XML_SetEntityDeclHandler(p_, &FluxXml::laEntitate);
}

FluxXml::~FluxXml() {
    XML_ParserFree(p_);
}

FluxXml::Stare FluxXml::Hraneste(std::string_view bucata, bool ultima) {
    if (stare_ != Stare::Continua) return stare_;
    if (!p_) {
        stare_ = Stare::Defect;
        return stare_;
    }
    // expat takes an int length; parts are fed in small pieces, but stay safe for any size.
    while (bucata.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        const auto n = static_cast<size_t>(std::numeric_limits<int>::max());
        // The leading pieces go in with ultima false; only the remainder below carries the end
        // flag.
        if (Hraneste(bucata.substr(0, n)) != Stare::Continua) return stare_;
        bucata.remove_prefix(n);
    }
    const XML_Status s =
        XML_Parse(p_, bucata.data(), static_cast<int>(bucata.size()), ultima ? 1 : 0);
    // After XML_StopParser, XML_Parse reports an error; the state check keeps a deliberate stop as
    // Oprit instead of Defect.
    if (stare_ == Stare::Continua && s == XML_STATUS_ERROR) stare_ = Stare::Defect;
    return stare_;
}

void FluxXml::opreste() {
    if (stare_ != Stare::Continua) return;
    stare_ = Stare::Oprit;
    XML_StopParser(p_, XML_FALSE);
}

const char* FluxXml::atribut(const char** atribute, std::string_view nume, bool cuPrefix) {
    for (; atribute && *atribute; atribute += 2) {
        const std::string_view a = *atribute;
        if (numeLocal(a) != nume) continue;
        // With cuPrefix, a bare name is skipped: for nume "id", "r:id" matches but "id" does not.
        if (cuPrefix && a.size() == nume.size()) continue;
        return atribute[1];
    }
    return nullptr;
}

void FluxXml::laInceput(void* u, const XML_Char* nume, const XML_Char** atribute) {
    auto* f = static_cast<FluxXml*>(u);
    if (f->stare_ == Stare::Continua) f->inceput(numeLocal(nume), atribute);
}

void FluxXml::laSfarsit(void* u, const XML_Char* nume) {
    auto* f = static_cast<FluxXml*>(u);
    if (f->stare_ == Stare::Continua) f->sfarsit(numeLocal(nume));
}

void FluxXml::laText(void* u, const XML_Char* s, int n) {
    auto* f = static_cast<FluxXml*>(u);
    if (f->stare_ == Stare::Continua) f->text(std::string_view(s, static_cast<size_t>(n)));
}

void FluxXml::laEntitate(void* u, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                         const XML_Char*, const XML_Char*, const XML_Char*) {
    auto* f = static_cast<FluxXml*>(u);
    if (f->stare_ != Stare::Continua) return;
    f->stare_ = Stare::Defect;
    XML_StopParser(f->p_, XML_FALSE);
}

}  // namespace velmora
