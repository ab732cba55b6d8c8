#pragma once
// The envelope and the records carried inside it. Both ends of the protocol use these.
#include <cstdint>
#include <string>
#include <string_view>

#include "comun/eroare.hpp"

namespace velmora {

// Kinds of envelope.
inline constexpr std::string_view kApel = "apel";
inline constexpr std::string_view kRaspuns = "raspuns";
inline constexpr std::string_view kEveniment = "eveniment";
inline constexpr std::string_view kCereUnealta = "cere_unealta";
inline constexpr std::string_view kRezultat = "rezultat";

struct Plic {
    std::string Fel;
    std::string ID;
    std::string Date;  // raw JSON value, empty when absent
    std::string Er;
};

// The JSON object followed by one line feed, as one WebSocket message carries it.
std::string ScriePlic(const Plic& p);
// Fails when the message is not a JSON object or a known key holds the wrong JSON type.
Sau<Plic> CitestePlic(std::string_view mesaj);

struct Apel {
    std::string Metoda;
    std::string Arg;  // raw JSON value, empty when the operation takes none
};
std::string ScrieApel(const Apel& a);
Sau<Apel> CitesteApel(std::string_view date);

struct Rezultat {
    std::string Text;
    bool Respins = false;
};
std::string ScrieRezultat(const Rezultat& r);
Sau<Rezultat> CitesteRezultat(std::string_view date);

struct CereUnealta {
    std::string Unealta;
    std::string Arg;  // raw JSON value
    std::string ConvID;
    bool CereAprobare = false;
    std::string Titlu;
    std::string Tinta;
    std::string Diff;
    int64_t Adaugate = 0;
    int64_t Sterse = 0;
};
std::string ScrieCereUnealta(const CereUnealta& c);
// On a type error the fields read so far are kept in `valoare` and the error is set.
Sau<CereUnealta> CitesteCereUnealta(std::string_view date);

struct EvenimentConv {
    std::string ConvID;
    std::string Ev;  // raw JSON value
};
std::string ScrieEvenimentConv(const EvenimentConv& e);
Sau<EvenimentConv> CitesteEvenimentConv(std::string_view date);

}  // namespace velmora
