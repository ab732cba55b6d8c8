/*
 * Dispatches page calls by name. A static table maps each operation name to a signature string and
 * a lambda that unpacks positional JSON arguments and calls the matching App method.
 * ApeleazaOperatie looks up the name, parses the argument text as a JSON array and checks it
 * against the signature, and only then runs the lambda. Each result becomes a RaspunsOperatie made
 * of a success flag and text: serialized JSON on success, or the raw error text on failure. The
 * table is built once, on first use; ConstruiesteTabelulOperatiilor forces that earlier.
 */
#include "client/aplicatie/operatii.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <functional>
#include <map>

namespace velmora {
namespace {

// Positional arguments, already checked against the operation's signature; a missing trailing
// argument or a JSON null takes the empty value of its type.
class Argumente {
public:
    // Keeps a reference, so the array must outlive this object; in ApeleazaOperatie it lives until
    // executa returns.
    explicit Argumente(const json::array& a) : a_(a) {}
    // The accessors do not check types; they rely on potrivite having done so. With ["a", null],
    // text(1) and text(5) both give "".
    std::string text(size_t i) const {
        return prezent(i) ? std::string(a_[i].get_string()) : std::string();
    }
    bool logic(size_t i) const { return prezent(i) && a_[i].get_bool(); }
    // Returns a copy of the object, or an empty object when the argument is absent.
    json::object obiect(size_t i) const {
        return prezent(i) ? a_[i].get_object() : json::object();
    }

private:
    bool prezent(size_t i) const { return i < a_.size() && !a_[i].is_null(); }
    const json::array& a_;
};

// Success with serialized JSON: nullptr becomes "null", and a string becomes a quoted, escaped
// JSON string.
RaspunsOperatie valoare(const json::value& v) { return {true, json::serialize(v)}; }
RaspunsOperatie din(const Sau<json::value>& r) {
    if (r.eroare) return {false, r.eroare.text()};
    return valoare(r.valoare);
}
RaspunsOperatie din(const Eroare& e) {
    if (e) return {false, e.text()};
    // An absent error counts as success with the literal JSON text null.
    return {true, "null"};
}
RaspunsOperatie din(const Sau<std::string>& r) {
    if (r.eroare) return {false, r.eroare.text()};
    // On success the text is quoted as JSON ("x" becomes "\"x\""), while error texts go out raw.
    return valoare(json::string(r.valoare));
}
RaspunsOperatie text(const std::string& s) { return valoare(json::string(s)); }

// Argument types by position: 's' text, 'b' true/false, 'o' object.
struct Operatie {
    // One character per position; its length is the maximum number of arguments.
    std::string_view semnatura;
    std::function<RaspunsOperatie(App&, const Argumente&)> executa;
};

using Tabel = std::map<std::string, Operatie, std::less<>>;

Tabel construiesteTabelul() {
    Tabel t;
    // emplace keeps the first entry if a name were added twice.
    const auto adauga = [&t](std::string nume, std::string_view semnatura, auto f) {
        t.emplace(std::move(nume), Operatie{semnatura, f});
    };
    using A = const Argumente&;
    // account and session
    adauga("StareaCurenta", "", [](App& a, A) { return valoare(a.StareaCurenta()); });
    adauga("Poarta", "", [](App& a, A) { return din(a.Poarta()); });
    adauga("Autentifica", "ss", [](App& a, A g) { return din(a.Autentifica(g.text(0), g.text(1))); });
    adauga("Inregistreaza", "ssssss", [](App& a, A g) {
        return din(a.Inregistreaza(g.text(0), g.text(1), g.text(2), g.text(3), g.text(4), g.text(5)));
    });
    // Methods that return nothing report success with JSON null.
    adauga("Deconecteaza", "", [](App& a, A) {
        a.Deconecteaza();
        return valoare(nullptr);
    });
    adauga("Cont", "", [](App& a, A) { return text(a.Cont()); });
    adauga("SchimbaParola", "ss",
           [](App& a, A g) { return din(a.SchimbaParola(g.text(0), g.text(1))); });
    adauga("Profil", "", [](App& a, A) { return valoare(a.Profil()); });
    adauga("SalveazaProfil", "ssss", [](App& a, A g) {
        return din(a.SalveazaProfil(g.text(0), g.text(1), g.text(2), g.text(3)));
    });
    adauga("Setari", "", [](App& a, A) { return valoare(a.Setari()); });
    // SalveazaSetari and Setari signal failure with null, so those failures reach the page as
    // success with the text "null".
    adauga("SalveazaSetari", "o", [](App& a, A g) { return valoare(a.SalveazaSetari(g.obiect(0))); });
    adauga("DeschideLink", "s", [](App& a, A g) {
        a.DeschideLink(g.text(0));
        return valoare(nullptr);
    });
    adauga("Opreste", "s", [](App& a, A g) { return din(a.Opreste(g.text(0))); });
    // conversations
    adauga("Conversatii", "s", [](App& a, A g) { return valoare(a.Conversatii(g.text(0))); });
    adauga("ConversatieNoua", "s", [](App& a, A g) { return din(a.ConversatieNoua(g.text(0))); });
    adauga("SchimbaConversatie", "sssss", [](App& a, A g) {
        return din(a.SchimbaConversatie(g.text(0), g.text(1), g.text(2), g.text(3), g.text(4)));
    });
    adauga("ComutaGandirea", "sb",
           [](App& a, A g) { return din(a.ComutaGandirea(g.text(0), g.logic(1))); });
    adauga("StergeConversatie", "s", [](App& a, A g) { return din(a.StergeConversatie(g.text(0))); });
    adauga("Mesaje", "s", [](App& a, A g) { return valoare(a.Mesaje(g.text(0))); });
    adauga("Trimite", "ss", [](App& a, A g) { return din(a.Trimite(g.text(0), g.text(1))); });
    // approvals
    adauga("RaspundeAprobare", "sbs", [](App& a, A g) {
        // The bool is serialized as true or false, and the success flag is always true.
        return valoare(a.RaspundeAprobare(g.text(0), g.logic(1), g.text(2)));
    });
    // knowledge sources
    adauga("Surse", "", [](App& a, A) { return valoare(a.Surse()); });
    adauga("AdaugaSursa", "sssss", [](App& a, A g) {
        return din(a.AdaugaSursa(g.text(0), g.text(1), g.text(2), g.text(3), g.text(4)));
    });
    adauga("ReindexeazaSursa", "s", [](App& a, A g) { return din(a.ReindexeazaSursa(g.text(0))); });
    adauga("SchimbaSursa", "sss",
           [](App& a, A g) { return din(a.SchimbaSursa(g.text(0), g.text(1), g.text(2))); });
    adauga("ComutaSursa", "sb",
           [](App& a, A g) { return din(a.ComutaSursa(g.text(0), g.logic(1))); });
    adauga("StergeSursa", "s", [](App& a, A g) { return din(a.StergeSursa(g.text(0))); });
    adauga("AlegeFisier", "", [](App& a, A) { return din(a.AlegeFisier()); });
    adauga("AlegeFolder", "", [](App& a, A) { return din(a.AlegeFolder()); });
    adauga("DeschideInEditor", "s", [](App& a, A g) {
        a.DeschideInEditor(g.text(0));
        return valoare(nullptr);
    });
    // upload and server images
    adauga("TrimiteFisier", "s", [](App& a, A g) { return text(a.TrimiteFisier(g.text(0))); });
    adauga("ImagineServer", "s", [](App& a, A g) { return text(a.ImagineServer(g.text(0))); });
    return t;
}

const Tabel& tabel() {
    // A function-local static, so the table is built once, and C++11 guarantees that
    // initialization is thread-safe.
    static const Tabel t = construiesteTabelul();
    return t;
}

bool potrivite(const json::array& a, std::string_view semnatura) {
    // More arguments than the signature has are rejected, fewer are allowed, and null is accepted
    // at any position. With "sb", ["c1"] passes, while ["c1","da"] and [1] fail.
    if (a.size() > semnatura.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].is_null()) continue;
        const char tip = semnatura[i];
        if ((tip == 's' && !a[i].is_string()) || (tip == 'b' && !a[i].is_bool()) ||
            (tip == 'o' && !a[i].is_object())) {
            return false;
        }
    }
    return true;
}

}  // namespace

RaspunsOperatie ApeleazaOperatie(App& app, std::string_view operatie, std::string_view argumente) {
    // The transparent std::less<> lets the string_view be looked up without building a
    // std::string.
    const auto it = tabel().find(operatie);
    if (it == tabel().end()) return {false, "operație necunoscută: " + std::string(operatie)};
    json::error_code ec;
    // Empty argument text counts as zero arguments; any other text must parse.
    const json::value v =
        argumente.empty() ? json::value(json::array{})
                          : json::parse(json::string_view(argumente.data(), argumente.size()), ec);
    // Checked before anything runs, so a malformed call has no effect.
    if (ec || !v.is_array() || !potrivite(v.get_array(), it->second.semnatura)) {
        return {false, "argumente nevalide pentru " + std::string(operatie)};
    }
    // Argumente refers into v, which stays alive until the lambda returns.
    return it->second.executa(app, Argumente(v.get_array()));
}

std::vector<std::string> NumeOperatii() {
    std::vector<std::string> n;
    // The names come out sorted, because the table is a std::map.
    for (const auto& [nume, op] : tabel()) n.push_back(nume);
    return n;
}

// Calling tabel() early builds the table now rather than during the first page call.
void ConstruiesteTabelulOperatiilor() { tabel(); }

}  // namespace velmora
