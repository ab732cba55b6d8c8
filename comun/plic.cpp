/*
 * Turns the protocol's envelope and the records it carries into JSON text and back. Writing goes
 * through Scriitor, which appends members in call order, escaping text values and copying raw JSON
 * values unchanged. Reading goes through the citeste template, which parses the object once with
 * ObiectBrut and lets a lambda for each record pull its fields through a Cititor. Cititor keeps
 * only the first type error, so later fields are still read and the caller gets a partly filled
 * record along with the error.
 */
#include "comun/plic.hpp"

#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"

namespace velmora {
namespace {

// Builds one JSON object member by member.
class Scriitor {
public:
    // The opening brace counts toward the size, so cheia adds a comma only once some member has
    // been written.
    Scriitor() { s_.push_back('{'); }
    Scriitor& text(std::string_view cheie, std::string_view valoare) {
        cheia(cheie);
        ScrieTextJson(s_, valoare);
        return *this;
    }
    Scriitor& textNegol(std::string_view cheie, std::string_view valoare) {
        // Empty text leaves the key out entirely instead of writing "".
        return valoare.empty() ? *this : text(cheie, valoare);
    }
    Scriitor& brut(std::string_view cheie, std::string_view valoare) {
        cheia(cheie);
        // The raw value is appended unchecked, so it has to be valid JSON. An empty one would
        // leave `"k":` with nothing after it, which is why the Negol variant and the null
        // substitutions exist.
        s_.append(valoare);
        return *this;
    }
    Scriitor& brutNegol(std::string_view cheie, std::string_view valoare) {
        return valoare.empty() ? *this : brut(cheie, valoare);
    }
    Scriitor& logic(std::string_view cheie, bool valoare) {
        return brut(cheie, valoare ? "true" : "false");
    }
    Scriitor& intreg(std::string_view cheie, int64_t valoare) {
        return brut(cheie, std::to_string(valoare));
    }
    // The buffer is moved out, so gata is the last call made on a Scriitor.
    std::string gata() {
        s_.push_back('}');
        return std::move(s_);
    }

private:
    void cheia(std::string_view cheie) {
        if (s_.size() > 1) s_.push_back(',');
        ScrieTextJson(s_, cheie);
        s_.push_back(':');
    }
    std::string s_;
};

// Collects the first type error while reading every field.
struct Cititor {
    const ObiectBrut& o;
    Eroare eroare;
    void text(std::string_view cheie, std::string& v) { retine(o.text(cheie, v)); }
    void logic(std::string_view cheie, bool& v) { retine(o.logic(cheie, v)); }
    void intreg(std::string_view cheie, int64_t& v) { retine(o.intreg(cheie, v)); }
    void brut(std::string_view cheie, std::string& v) {
        o.brut(cheie, v);
        // An absent raw value and a JSON null are both "empty" to the records.
        if (v == "null") v.clear();
    }
    void retine(Eroare e) {
        // The first error wins; later errors are dropped.
        if (e && !eroare) eroare = std::move(e);
    }
};

template <class T, class F>
Sau<T> citeste(std::string_view date, F campuri) {
    Sau<T> r;
    auto o = ObiectBrut::Citeste(date);
    if (!o) {
        r.eroare = o.eroare;
        return r;
    }
    // o.valoare holds views into `date`, so it is used only within this call.
    Cititor c{o.valoare, {}};
    campuri(c, r.valoare);
    r.eroare = c.eroare;
    return r;
}

}  // namespace

std::string ScriePlic(const Plic& p) {
    std::string s = Scriitor()
                        .text("fel", p.Fel)
                        .textNegol("id", p.ID)
                        .brutNegol("date", p.Date)
                        .textNegol("er", p.Er)
                        .gata();
    s.push_back('\n');
    return s;
}

Sau<Plic> CitestePlic(std::string_view mesaj) {
    return citeste<Plic>(mesaj, [](Cititor& c, Plic& p) {
        c.text("fel", p.Fel);
        c.text("id", p.ID);
        // Date is read through the ObiectBrut itself, so a JSON null stays as the text null
        // instead of being cleared as Cititor::brut would clear it.
        c.o.brut("date", p.Date);
        c.text("er", p.Er);
    });
}

std::string ScrieApel(const Apel& a) {
    // An empty Arg drops the key, so an operation without arguments sends no arg member.
    return Scriitor().text("metoda", a.Metoda).brutNegol("arg", a.Arg).gata();
}

Sau<Apel> CitesteApel(std::string_view date) {
    return citeste<Apel>(date, [](Cititor& c, Apel& a) {
        c.text("metoda", a.Metoda);
        c.brut("arg", a.Arg);
    });
}

std::string ScrieRezultat(const Rezultat& r) {
    // Both keys are always written, so a refusal comes out as {"text":"","respins":true}.
    return Scriitor().text("text", r.Text).logic("respins", r.Respins).gata();
}

Sau<Rezultat> CitesteRezultat(std::string_view date) {
    return citeste<Rezultat>(date, [](Cititor& c, Rezultat& r) {
        c.text("text", r.Text);
        c.logic("respins", r.Respins);
    });
}

std::string ScrieCereUnealta(const CereUnealta& u) {
    return Scriitor()
        .text("unealta", u.Unealta)
        .brut("arg", u.Arg.empty() ? std::string_view("null") : std::string_view(u.Arg))
        .text("conv_id", u.ConvID)
        .logic("cere_aprobare", u.CereAprobare)
        .text("titlu", u.Titlu)
        .text("tinta", u.Tinta)
        .text("diff", u.Diff)
        .intreg("adaugate", u.Adaugate)
        .intreg("sterse", u.Sterse)
        .gata();
}

Sau<CereUnealta> CitesteCereUnealta(std::string_view date) {
    return citeste<CereUnealta>(date, [](Cititor& c, CereUnealta& u) {
        c.text("unealta", u.Unealta);
        c.brut("arg", u.Arg);
        c.text("conv_id", u.ConvID);
        c.logic("cere_aprobare", u.CereAprobare);
        c.text("titlu", u.Titlu);
        c.text("tinta", u.Tinta);
        c.text("diff", u.Diff);
        c.intreg("adaugate", u.Adaugate);
        c.intreg("sterse", u.Sterse);
    });
}

std::string ScrieEvenimentConv(const EvenimentConv& e) {
    return Scriitor()
        .text("conv_id", e.ConvID)
        .brut("ev", e.Ev.empty() ? std::string_view("null") : std::string_view(e.Ev))
        .gata();
}

Sau<EvenimentConv> CitesteEvenimentConv(std::string_view date) {
    return citeste<EvenimentConv>(date, [](Cititor& c, EvenimentConv& e) {
        c.text("conv_id", e.ConvID);
        // Like Date, Ev is read raw without clearing null.
        c.o.brut("ev", e.Ev);
    });
}

}  // namespace velmora
