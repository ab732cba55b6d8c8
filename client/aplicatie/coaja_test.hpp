/*
 * A fake window shell for tests. It records every emitted event, opened URL and dialog title under
 * one mutex, so tests can read them from any thread while the App emits from others. Emite wakes
 * threads blocked in AsteaptaEveniment, which count events by name to find the n-th one. Both
 * dialogs log their title and return the public alegere value.
 */
#pragma once
// A window shell that records what the core asked of it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/aplicatie/coaja.hpp"

namespace velmora {

class CoajaInregistrata : public Coaja {
public:
    void Emite(const std::string& nume, const std::string& json) override {
        {
            std::lock_guard<std::mutex> l(mu_);
            evenimente_.emplace_back(nume, json);
        }
        // The wake-up comes after the lock is released, so a woken waiter can take the mutex at
        // once.
        cv_.notify_all();
    }
    void DeschideUrl(const std::string& url) override {
        std::lock_guard<std::mutex> l(mu_);
        adrese_.push_back(url);
    }
    Sau<std::string> AlegeFisier(const std::string& titlu) override {
        std::lock_guard<std::mutex> l(mu_);
        dialoguri_.push_back(titlu);
        return {alegere, {}};
    }
    Sau<std::string> AlegeFolder(const std::string& titlu) override {
        return AlegeFisier(titlu);
    }

    // Waits for the n-th event (counting from 1) with the given name; returns its payload.
    std::string AsteaptaEveniment(const std::string& nume, size_t n = 1,
                                  std::chrono::milliseconds termen = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> l(mu_);
        std::string gasit;
        // The predicate counts again from the first event on every wake-up, so the order of events
        // decides which one is the n-th. On timeout the payload returned is empty.
        cv_.wait_for(l, termen, [&] {
            size_t k = 0;
            for (const auto& [e, j] : evenimente_) {
                if (e == nume && ++k == n) {
                    gasit = j;
                    return true;
                }
            }
            return false;
        });
        return gasit;
    }
    std::vector<std::pair<std::string, std::string>> Evenimente() {
        std::lock_guard<std::mutex> l(mu_);
        return evenimente_;
    }
    std::vector<std::string> Adrese() {
        std::lock_guard<std::mutex> l(mu_);
        return adrese_;
    }
    std::vector<std::string> Dialoguri() {
        std::lock_guard<std::mutex> l(mu_);
        return dialoguri_;
    }

    // The answer returned by both dialog methods. A test sets it before the App opens a dialog.
    std::string alegere;

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, std::string>> evenimente_;
    std::vector<std::string> adrese_;
    std::vector<std::string> dialoguri_;
};

}  // namespace velmora
