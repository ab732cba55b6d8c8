// Scaffolding until the account, conversation and approval operations land.
#include "client/aplicatie/app.hpp"

namespace velmora {
namespace {
// The shared error text that every failing stub in this file returns.
const Eroare kNeimplementat = Eroare::cu("neimplementat");
}

// Has the same shape as the disconnected state of the full StareaCurenta, but the message is fixed
// and the server address is empty when there is no link.
json::value App::StareaCurenta() {
    return json::object{{"stare", "deconectat"},
                        {"mesaj", "neimplementat"},
                        {"modele", json::array{}},
                        {"server", leg_ ? leg_->Activa() : std::string()},
                        {"nume_afisat", "Velmora-Beta2.4"}};
}
// Operations that return a result report kNeimplementat with an empty value.
Sau<json::value> App::Poarta() { return {{}, kNeimplementat}; }
Sau<json::value> App::Autentifica(const std::string&, const std::string&) {
    return {{}, kNeimplementat};
}
Sau<json::value> App::Inregistreaza(const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&) {
    return {{}, kNeimplementat};
}
// Keeps the session and all local state unchanged.
void App::Deconecteaza() {}
Eroare App::SchimbaParola(const std::string&, const std::string&) { return kNeimplementat; }
// Profil, Setari, SalveazaSetari, Conversatii and Mesaje return the same empty shapes that the
// full versions return on failure, so the page treats them as "nothing there".
json::value App::Profil() { return json::object{{"gata", false}}; }
Sau<json::value> App::SalveazaProfil(const std::string&, const std::string&, const std::string&,
                                     const std::string&) {
    return {{}, kNeimplementat};
}
json::value App::Setari() { return nullptr; }
json::value App::SalveazaSetari(const json::object&) { return nullptr; }
void App::DeschideLink(const std::string&) {}
Eroare App::Opreste(const std::string&) { return kNeimplementat; }

json::value App::Conversatii(const std::string&) { return json::array{}; }
Sau<json::value> App::ConversatieNoua(const std::string&) { return {{}, kNeimplementat}; }
Sau<json::value> App::SchimbaConversatie(const std::string&, const std::string&,
                                         const std::string&, const std::string&,
                                         const std::string&) {
    return {{}, kNeimplementat};
}
Sau<json::value> App::ComutaGandirea(const std::string&, bool) { return {{}, kNeimplementat}; }
Eroare App::StergeConversatie(const std::string&) { return kNeimplementat; }
json::value App::Mesaje(const std::string&) { return json::array{}; }
Eroare App::Trimite(const std::string&, const std::string&) { return kNeimplementat; }

// Any tool, in any conversation, is judged to need approval.
bool App::trebuieAprobare(const std::string&, const std::string&) { return true; }
bool App::cereAprobare(const CereUnealta&) { return false; }
// false means the answer reached no pending prompt.
bool App::RaspundeAprobare(const std::string&, bool, const std::string&) { return false; }
// No conversation mode and no session are ever recorded.
void App::retineMod(const json::value*) {}
void App::retineSesiunea(const Sau<json::value>&) {}

}  // namespace velmora
