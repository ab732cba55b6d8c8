/*
 * Declares App, which stands between the page and the link. It implements the link's host
 * callbacks, exposes the operations the page calls, and holds the session, the pending approvals
 * and per-conversation modes. Pornire creates the link after construction, and the destructor
 * resets the link first. mu_ guards approval and credential state, the shell pointer is atomic,
 * and the re-attach gate is a one-shot signal.
 */
#pragma once
// The one application object: the operations the page calls, the session and the approvals.
#include <atomic>
#include <boost/json/value.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/aplicatie/apel_json.hpp"
#include "client/aplicatie/coaja.hpp"
#include "client/aplicatie/sesiune.hpp"
#include "client/baza/semnal.hpp"
#include "client/baza/timpi.hpp"
#include "client/legatura/legatura.hpp"

namespace velmora {

namespace json = boost::json;

// As the link's GazdaLegatura, it is called back by the link for the token, events, approvals and
// uploads.
class App : public GazdaLegatura {
public:
    // Reads the saved session; with none, the re-attach gate opens at once.
    App(std::vector<std::string> adrese, DepozitSecrete& depozit, std::string fisierSesiune,
        Timpi timpi = {});
    ~App() override;

    // Window hooks. `Pornire` runs once, before the page loads.
    void Pornire(Coaja* ctx);
    // Oprire has an empty body.
    void Oprire(Coaja* ctx);

    // The re-attach gate: opened at most once, never closed again.
    void gataReatasarea() override;
    bool AsteaptaReatasarea(std::chrono::milliseconds termen) override;

    // --- account and session ---
    json::value StareaCurenta();
    Sau<json::value> Poarta();
    Sau<json::value> Autentifica(const std::string& utilizator, const std::string& parola);
    Sau<json::value> Inregistreaza(const std::string& nume, const std::string& utilizator,
                                   const std::string& parola, const std::string& cineSunt,
                                   const std::string& ceFac, const std::string& reguli);
    void Deconecteaza();
    std::string Cont();
    Eroare SchimbaParola(const std::string& veche, const std::string& noua);
    json::value Profil();
    Sau<json::value> SalveazaProfil(const std::string& nume, const std::string& cineSunt,
                                    const std::string& ceFac, const std::string& reguli);
    json::value Setari();
    json::value SalveazaSetari(const json::object& setari);
    void DeschideLink(const std::string& adresa);
    Eroare Opreste(const std::string& id);

    // --- conversations ---
    json::value Conversatii(const std::string& agent);
    Sau<json::value> ConversatieNoua(const std::string& agent);
    Sau<json::value> SchimbaConversatie(const std::string& id, const std::string& titlu,
                                        const std::string& model, const std::string& mod,
                                        const std::string& acces);
    Sau<json::value> ComutaGandirea(const std::string& id, bool pornita);
    Eroare StergeConversatie(const std::string& id);
    json::value Mesaje(const std::string& id);
    Eroare Trimite(const std::string& id, const std::string& text);

    // --- approvals ---
    bool trebuieAprobare(const std::string& convID, const std::string& unealta) override;
    bool cereAprobare(const CereUnealta& cerere) override;
    bool RaspundeAprobare(const std::string& id, bool da, const std::string& prefix);
    void retineMod(const json::value* conversatie);

    // --- knowledge sources ---
    json::value Surse();
    Sau<json::value> AdaugaSursa(const std::string& nume, const std::string& tip,
                                 const std::string& cale, const std::string& colectie,
                                 const std::string& descriere);
    Eroare ReindexeazaSursa(const std::string& id);
    Eroare SchimbaSursa(const std::string& id, const std::string& nume,
                        const std::string& descriere);
    Eroare ComutaSursa(const std::string& id, bool activa);
    Eroare StergeSursa(const std::string& id);
    Sau<std::string> AlegeFisier();
    Sau<std::string> AlegeFolder();
    void DeschideInEditor(const std::string& cale);

    // --- upload and server images ---
    std::string TrimiteFisier(const std::string& cale) override;
    std::string ImagineServer(const std::string& adresa);

    // --- for the link ---
    void Emite(const std::string& nume, const std::string& json) override;
    std::string JetonCurent() override;
    void SesiuneRespinsa() override;

    // Null until Pornire has run.
    Legatura* leg() { return leg_.get(); }
    const Timpi& timpi() const { return timpi_; }
    Sesiune& sesiune() { return sesiune_; }

private:
    // Under mu_, like retineModFaraBlocare.
    void retineSesiunea(const RaspunsDecodat& raspuns);
    // Under `mu_`.
    void retineModFaraBlocare(const json::value& conversatie);

    // Atomic because Emite reads it without taking mu_ while Pornire stores it.
    std::atomic<Coaja*> ctx_{nullptr};
    // Members are destroyed in reverse declaration order, which would destroy this after mu_ and
    // the maps it may call into; ~App therefore resets it explicitly first.
    std::unique_ptr<Legatura> leg_;
    // The server addresses handed to each Legatura that Pornire creates.
    const std::vector<std::string> adrese_;
    Timpi timpi_;
    // Built from the secret store and the session file; read in the constructor and cleared by
    // SesiuneRespinsa.
    Sesiune sesiune_;

    std::mutex mu_;  // guards everything below up to the gate
    // Pending approvals keyed by id, each with its own Coada1<bool>.
    std::map<std::string, std::shared_ptr<Coada1<bool>>> aprobari_;
    std::set<std::string> permise_;
    std::map<std::string, std::string> moduri_;
    // Token and account, restored from the saved session and cleared together by SesiuneRespinsa.
    std::string jeton_;
    std::string cont_;

    // These sit outside mu_; reatasareO_ makes sure Deschide on the gate runs at most once.
    Semnal reatasare_;
    std::once_flag reatasareO_;
};

}  // namespace velmora
