/*
 * Tests the envelope and record codecs, the JSON helpers and the list of local tools through their
 * public functions. Most tests either write a record and compare the exact bytes, or read crafted
 * JSON and check the fields. They cover omitted empty fields, raw values kept byte for byte,
 * case-insensitive keys with exact matches preferred, refused malformed input and UTF-8 repair.
 * The last test parses on a thread with a 512 KiB stack to show that nesting past kAdancimeJson is
 * refused before recursion can exhaust that stack.
 */
#include "comun/plic.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "comun/json_brut.hpp"
#include "comun/json_text.hpp"
#include "comun/unelte_locale.hpp"

namespace velmora {
namespace {

TEST(Plic, ScrieDoarCampurileNegoale) {
    // The empty Er is dropped, and Date goes in raw, without quotes.
    EXPECT_EQ(ScriePlic({"apel", "u1", R"({"metoda":"Poarta"})", ""}),
              "{\"fel\":\"apel\",\"id\":\"u1\",\"date\":{\"metoda\":\"Poarta\"}}\n");
    EXPECT_EQ(ScriePlic({"raspuns", "u1", "", ""}), "{\"fel\":\"raspuns\",\"id\":\"u1\"}\n");
    EXPECT_EQ(ScriePlic({"raspuns", "u1", "", "greșit"}),
              "{\"fel\":\"raspuns\",\"id\":\"u1\",\"er\":\"greșit\"}\n");
}

TEST(Plic, ApelFaraArgumentNuAreCheiaArg) {
    EXPECT_EQ(ScrieApel({"Poarta", ""}), R"({"metoda":"Poarta"})");
    EXPECT_EQ(ScrieApel({"Mesaje", R"({"ID":"c1"})"}), R"({"metoda":"Mesaje","arg":{"ID":"c1"}})");
}

TEST(Plic, ValoareaBrutaRamaneNeschimbata) {
    const std::string date = R"({ "b" : [1, 2.50, "x\u0041"],"a":1e3 })";
    const auto p = CitestePlic(R"({"fel":"raspuns","id":"x","date":)" + date + "}");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.valoare.Date, date);
    EXPECT_EQ(ScriePlic(p.valoare), "{\"fel\":\"raspuns\",\"id\":\"x\",\"date\":" + date + "}\n");
}

TEST(Plic, CheileSeCitescFaraMajuscule) {
    // Each key differs from the expected one only in letter case, and "alta" is unknown. All known
    // keys still read, and the extra one is ignored.
    const auto p = CitestePlic(R"({"FEL":"raspuns","Id":"7","Date":{"x":1},"eR":"e","alta":5})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.valoare.Fel, "raspuns");
    EXPECT_EQ(p.valoare.ID, "7");
    EXPECT_EQ(p.valoare.Date, R"({"x":1})");
    EXPECT_EQ(p.valoare.Er, "e");
}

TEST(Plic, PotrivireaExactaCastiga) {
    // The exact "id" wins over the earlier "ID", which differs only in case.
    const auto p = CitestePlic(R"({"ID":"mare","id":"mic"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.valoare.ID, "mic");
}

TEST(Plic, PliculStricatSeIgnoraIntreg) {
    // Each case fails in one of three places: JsonValid, the check for an object, or a typed read
    // of a known key.
    const char* cazuri[] = {
        R"({"fel":5,"id":"x"})",          // "fel" a number
        R"({"fel":"raspuns","id":7})",    // "id" a number
        R"({"fel":"raspuns","er":{}})",   // "er" an object
        R"({"fel":"raspuns")",            // truncated
        R"(["fel","raspuns"])",           // not an object
        R"({"fel":"raspuns"} x)",         // trailing garbage
        "",
        "null",
    };
    for (const char* c : cazuri) EXPECT_FALSE(CitestePlic(c)) << c;
}

TEST(Plic, TextCuEscapariSiNull) {
    // A null id reads as empty. The escapes in the nested conv_id are decoded only when the Date
    // slice is read as its own record, and the absent ev stays empty.
    const auto p = CitestePlic(R"({"fel":"eveniment","id":null,"date":{"conv_id":"c\"1\u0103"}})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p.valoare.ID, "");
    const auto e = CitesteEvenimentConv(p.valoare.Date);
    ASSERT_TRUE(e);
    EXPECT_EQ(e.valoare.ConvID, "c\"1ă");
    EXPECT_EQ(e.valoare.Ev, "");
}

TEST(Rezultat, RefuzulAreTextGolSiRespinsAdevarat) {
    EXPECT_EQ(ScrieRezultat({"", true}), R"({"text":"","respins":true})");
    const auto r = CitesteRezultat(R"({"Text":"ok","RESPINS":false})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.valoare.Text, "ok");
}

TEST(Rezultat, TextulNevalidUtf8DevineCaracterDeInlocuire) {
    // \xff is never valid and \xc3 is a lead byte cut off at the end, so each becomes one U+FFFD.
    const std::string binar = std::string("a\xff") + "b\xc3";
    EXPECT_EQ(ScrieRezultat({binar, false}), "{\"text\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\",\"respins\":false}");
    EXPECT_TRUE(JsonValid(ScrieRezultat({binar, false})));
}

TEST(CereUnealta, ToateCheileSeScriuSiSeCitesc) {
    CereUnealta c{"write_file", R"({"path":"~/a"})", "c1", true, "Scrie", "~/a", "+ x", 2, 1};
    const std::string text = ScrieCereUnealta(c);
    const auto inapoi = CitesteCereUnealta(text);
    ASSERT_TRUE(inapoi);
    EXPECT_EQ(inapoi.valoare.Unealta, "write_file");
    EXPECT_EQ(inapoi.valoare.Arg, R"({"path":"~/a"})");
    EXPECT_EQ(inapoi.valoare.ConvID, "c1");
    EXPECT_TRUE(inapoi.valoare.CereAprobare);
    EXPECT_EQ(inapoi.valoare.Adaugate, 2);
    EXPECT_EQ(inapoi.valoare.Sterse, 1);
    // A default record must still write all nine keys, because ScrieCereUnealta emits every member
    // whether it is empty or not.
    const std::string gol = ScrieCereUnealta({});
    for (const char* cheie : {"unealta", "arg", "conv_id", "cere_aprobare", "titlu", "tinta",
                              "diff", "adaugate", "sterse"}) {
        EXPECT_NE(gol.find(std::string("\"") + cheie + "\":"), std::string::npos) << cheie;
    }
}

TEST(CereUnealta, TipGresitPastreazaCampurileCitite) {
    // "adaugate" holds text, so the read fails, but the fields read before it are kept.
    const auto c = CitesteCereUnealta(R"({"unealta":"read_file","arg":{"path":1},"adaugate":"x"})");
    EXPECT_FALSE(c);
    EXPECT_EQ(c.valoare.Unealta, "read_file");
    EXPECT_EQ(c.valoare.Arg, R"({"path":1})");
}

TEST(UnelteLocale, DoisprezeceInOrdine) {
    // Checks the count and the order of kUnelteLocale, and that the lookup is case-sensitive.
    EXPECT_EQ(kUnelteLocale.size(), 12u);
    EXPECT_EQ(kUnelteLocale.front(), "read_file");
    EXPECT_EQ(kUnelteLocale.back(), "write_powerpoint");
    EXPECT_TRUE(EsteUnealtaLocala("indexeaza_local"));
    EXPECT_FALSE(EsteUnealtaLocala("Read_File"));
    EXPECT_FALSE(EsteUnealtaLocala("rm"));
}

TEST(JsonText, EscapareaCaracterelorDeControl) {
    EXPECT_EQ(TextJson("a\"b\\c\n\t\x01"), R"("a\"b\\c\n\t\u0001")");
}

// Runs `f` on a thread with a stack of `marime` bytes, as small as the reading threads may get.
void peStivaMica(size_t marime, const std::function<void()>& f) {
    // Runs `f` synchronously: the caller waits in pthread_join, so the references `f` captured
    // stay valid.
    pthread_attr_t a;
    pthread_attr_init(&a);
    pthread_attr_setstacksize(&a, marime);
    pthread_t t;
    auto pornire = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    // The const_cast only fits the pthread signature; pornire calls the function through a const
    // pointer.
    ASSERT_EQ(pthread_create(&t, &a, pornire, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&a);
}

TEST(JsonBrut, NestingIsAcceptedUpToTheLimitAndRefusedPastItWithoutExhaustingTheStack) {
    struct Caz {
        size_t niveluri;  // of the payload; the envelope adds one
        bool acceptat;
    };
    const Caz cazuri[] = {
        {kAdancimeJson - 1, true},
        {kAdancimeJson, false},
        {100000, false},  // recursed to the end once, and overflowed the stack
    };
    for (const Caz& c : cazuri) {
        // With niveluri 999 the payload has 999 opening and 999 closing brackets. Inside the
        // envelope that makes 1000 levels, exactly kAdancimeJson, and it is accepted; with
        // niveluri 1000 it is 1001 levels and refused.
        const std::string adanc = std::string(c.niveluri, '[') + std::string(c.niveluri, ']');
        const std::string plic = R"({"fel":"eveniment","date":)" + adanc + "}";
        Sau<Plic> p;
        // 512 << 10 is 512 KiB, the stack size the header gives for secondary threads on macOS.
        peStivaMica(512 << 10, [&] { p = CitestePlic(plic); });
        EXPECT_EQ(static_cast<bool>(p), c.acceptat) << c.niveluri;
        if (c.acceptat) {
            // On success the payload must come back as the exact bracket string.
            EXPECT_EQ(p.valoare.Date, adanc);
        }
    }
}

}  // namespace
}  // namespace velmora
