#include "client/cititoare/citeste_pdf.hpp"
#include "client/legatura/legatura.hpp"
#include "client/unelte/citeste_folder.hpp"
#include "client/unelte/executa_local.hpp"
#include "comun/json_brut.hpp"
#include "comun/unelte_locale.hpp"

namespace velmora {
namespace {

// The "path" of the tools run here; anything unreadable counts as the empty path.
std::string caleDin(const std::string& arg) {
    std::string cale;
    const auto o = ObiectBrut::Citeste(arg);
    if (!o.eroare) o.valoare.text("path", cale);
    return cale;
}

}  // namespace

void Legatura::executaCerere(const Plic& plic) {
    executaCererePe(generatie(), plic);
}

void Legatura::executaCererePe(uint64_t conexiune, const Plic& plic) {
    // A malformed request is carried out with the fields that could be read.
    const CereUnealta u = CitesteCereUnealta(plic.Date).valoare;
    Rezultat r;
    if (!EsteUnealtaLocala(u.Unealta)) {
        r.Text = "unealta " + u.Unealta + " nu e permisă pe acest calculator";
    } else if (u.Unealta == "read_pdf") {
        r.Text = CitestePdf(caleDin(u.Arg));
    } else if (u.Unealta == "trimite_fisier") {
        r.Text = app_.TrimiteFisier(caleDin(u.Arg));
    } else if (u.Unealta == "indexeaza_local") {
        r.Text = ScrieFisiereIndexate(CitesteFolder(caleDin(u.Arg)));
    } else if (!app_.trebuieAprobare(u.ConvID, u.Unealta) || app_.cereAprobare(u)) {
        r.Text = ExecutaLocal(u.Unealta, u.Arg);
    } else {
        r.Respins = true;
    }
    // The request belonged to its connection: after a loss the answer is dropped, even when a
    // new connection is already open.
    trimitePlicPe(conexiune, kRezultat, plic.ID, ScrieRezultat(r), {});
}

}  // namespace velmora
