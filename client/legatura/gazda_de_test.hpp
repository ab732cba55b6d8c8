/*
 * Records everything the link hands to its host so that tests can inspect it afterwards. Emite
 * appends each event under mu_ and wakes cv_, and AsteaptaEvenimente waits on cv_. The token, the
 * approval flag, the answer and the think time are set through Jeton and Aprobari and read back by
 * the overrides. The re-attach gate is a Semnal opened by gataReatasarea and waited on by
 * AsteaptaReatasarea, apart from mu_. Every accessor copies its state out under the same mutex, so
 * tests can call them while link threads emit.
 */
#pragma once
// A recording host for the link, used by its tests and benchmarks: every event is kept, the
// token and the approval answers are set by the test.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/baza/semnal.hpp"
#include "client/legatura/gazda.hpp"

namespace velmora {

class GazdaDeTest : public GazdaLegatura {
  public:
    struct Eveniment {
        std::string nume;
        std::string json;
    };

    explicit GazdaDeTest(std::string jeton = {}) : jeton_(std::move(jeton)) {}

    // The callback runs inside the lock, so it sees events in the order they are stored. Because
    // mu_ is not recursive, a callback must not call this host's accessors. Notifying after the
    // lock is released lets waiters take mu_ at once.
    void Emite(const std::string& nume, const std::string& json) override {
        {
            std::lock_guard<std::mutex> l(mu_);
            evenimente_.push_back({nume, json});
            if (laEveniment_) laEveniment_(nume, json);
        }
        cv_.notify_all();
    }
    std::string JetonCurent() override {
        std::lock_guard<std::mutex> l(mu_);
        return jeton_;
    }
    // Once the token is cleared, a later JetonCurent returns empty and the link's re-attach sees
    // no session. respinse_ counts how many times this happened.
    void SesiuneRespinsa() override {
        std::lock_guard<std::mutex> l(mu_);
        jeton_.clear();
        ++respinse_;
    }
    void gataReatasarea() override { poarta_.Deschide(); }
    bool AsteaptaReatasarea(std::chrono::milliseconds termen) override {
        return poarta_.Asteapta(termen);
    }
    bool trebuieAprobare(const std::string&, const std::string&) override {
        std::lock_guard<std::mutex> l(mu_);
        return trebuieAprobare_;
    }
    // The think time and the answer are read under the lock and the sleep happens outside it. A
    // slow approval therefore never blocks Emite or the accessors.
    bool cereAprobare(const CereUnealta& cerere) override {
        std::chrono::milliseconds gandire;
        bool aproba;
        {
            std::lock_guard<std::mutex> l(mu_);
            cereri_.push_back(cerere);
            gandire = gandire_;
            aproba = aproba_;
        }
        std::this_thread::sleep_for(gandire);
        return aproba;
    }
    // Contacts nothing; the prefixed path lets a test see which path reached the upload step.
    std::string TrimiteFisier(const std::string& cale) override { return "încărcat: " + cale; }

    // --- set and read by tests ---
    void Jeton(std::string j) {
        std::lock_guard<std::mutex> l(mu_);
        jeton_ = std::move(j);
    }
    // Whether tools need approval, the user's answer, and how long the user takes.
    void Aprobari(bool trebuie, bool aproba, std::chrono::milliseconds gandire = {}) {
        std::lock_guard<std::mutex> l(mu_);
        trebuieAprobare_ = trebuie;
        aproba_ = aproba;
        gandire_ = gandire;
    }
    // Called under the host's lock for every event, on the emitting thread.
    void LaEveniment(std::function<void(const std::string&, const std::string&)> f) {
        std::lock_guard<std::mutex> l(mu_);
        laEveniment_ = std::move(f);
    }
    int Respinse() {
        std::lock_guard<std::mutex> l(mu_);
        return respinse_;
    }
    std::vector<CereUnealta> Cereri() {
        std::lock_guard<std::mutex> l(mu_);
        return cereri_;
    }
    bool PoartaDeschisa() const { return poarta_.Deschis(); }
    std::vector<Eveniment> Evenimente(const std::string& nume) {
        std::lock_guard<std::mutex> l(mu_);
        std::vector<Eveniment> r;
        for (const auto& e : evenimente_) {
            if (e.nume == nume) r.push_back(e);
        }
        return r;
    }
    // Waits until `n` events named `nume` (whose payload contains `contine`) were emitted.
    bool AsteaptaEvenimente(const std::string& nume, size_t n, std::chrono::milliseconds termen,
                            const std::string& contine = {}) {
        std::unique_lock<std::mutex> l(mu_);
        // The predicate is checked again on each wake, and wait_for returns its final value. True
        // means at least n matching events exist, including any emitted before the call. An empty
        // contine matches every payload, because find of an empty string returns 0.
        return cv_.wait_for(l, termen, [&] {
            return static_cast<size_t>(std::count_if(
                       evenimente_.begin(), evenimente_.end(), [&](const Eveniment& e) {
                           return e.nume == nume && e.json.find(contine) != std::string::npos;
                       })) >= n;
        });
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Eveniment> evenimente_;
    std::function<void(const std::string&, const std::string&)> laEveniment_;
    std::string jeton_;
    int respinse_ = 0;
    // By default no approval is needed, and if approval is asked for the answer is yes with no
    // delay.
    bool trebuieAprobare_ = false;
    bool aproba_ = true;
    std::chrono::milliseconds gandire_{0};
    std::vector<CereUnealta> cereri_;
    Semnal poarta_;
};

}  // namespace velmora
