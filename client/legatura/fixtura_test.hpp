#pragma once
// The link against an in-process stand-in service, with a recording host.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "client/legatura/gazda_de_test.hpp"
#include "client/legatura/legatura.hpp"
#include "client/legatura/test_ajutor.hpp"
#include "comun/json_text.hpp"
#include "server/serviciu.hpp"

namespace velmora {

inline constexpr auto kConectat = "\"conectat\":true";
inline constexpr auto kDeconectat = "\"conectat\":false";

class LegaturaPeServer : public ::testing::Test {
  protected:
    void SetUp() override {
        CurataProxy();
        ASSERT_FALSE(server_.Porneste());
        // Echoes its argument back, for telling answers apart.
        server_.InregistreazaMetoda("Ecou", [](const ApelServer& a) -> Sau<std::string> {
            return {a.arg.empty() ? "null" : a.arg, {}};
        });
    }

    void porneste(std::vector<std::string> adrese, Timpi t = TimpiScurti()) {
        leg_ = std::make_unique<Legatura>(std::move(adrese), gazda_, t);
        leg_->Porneste();
    }
    void pornesteConectat() {
        gazda_.gataReatasarea();
        porneste({server_.Adresa()});
        ASSERT_TRUE(conectari(1));
        // The server registers the connection just after the client sees it open.
        ASSERT_TRUE(server_.AsteaptaConectari(1, 5s));
    }
    bool conectari(size_t n, std::chrono::milliseconds termen = 5s) {
        return gazda_.AsteaptaEvenimente("velmora:legatura", n, termen, kConectat);
    }
    // The id of the n-th "apel" to `metoda` that the server received.
    std::string idApel(const std::string& metoda, size_t n = 0) {
        for (int i = 0; i < 200; ++i) {
            size_t gasite = 0;
            for (const auto& p : server_.Primite()) {
                if (p.Fel == "apel" && p.Date.find(TextJson(metoda)) != std::string::npos &&
                    gasite++ == n) {
                    return p.ID;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return {};
    }

    Serviciu server_;
    GazdaDeTest gazda_;
    std::unique_ptr<Legatura> leg_;
};

}  // namespace velmora
