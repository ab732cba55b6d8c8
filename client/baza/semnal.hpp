#pragma once
// Hand-over primitives shared by the link and the application object.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace velmora {

// A one-shot signal: once opened it stays open and releases every waiter, now and later.
class Semnal {
public:
    void Deschide() {
        {
            std::lock_guard<std::mutex> l(mu_);
            deschis_ = true;
        }
        cv_.notify_all();
    }
    bool Deschis() const {
        std::lock_guard<std::mutex> l(mu_);
        return deschis_;
    }
    // True when the signal opened within `termen`.
    template <class Rep, class Per>
    bool Asteapta(std::chrono::duration<Rep, Per> termen) const {
        std::unique_lock<std::mutex> l(mu_);
        return cv_.wait_for(l, termen, [&] { return deschis_; });
    }
    void Asteapta() const {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [&] { return deschis_; });
    }

private:
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    bool deschis_ = false;
};

// A queue of one slot. Putting never blocks: the slot takes the first value, later ones are
// dropped, which fits answers that are given at most once.
template <class T>
class Coada1 {
public:
    bool Pune(T valoare) {
        {
            std::lock_guard<std::mutex> l(mu_);
            if (valoare_) return false;
            valoare_ = std::move(valoare);
        }
        cv_.notify_all();
        return true;
    }
    template <class Rep, class Per>
    std::optional<T> Ia(std::chrono::duration<Rep, Per> termen) {
        std::unique_lock<std::mutex> l(mu_);
        if (!cv_.wait_for(l, termen, [&] { return valoare_.has_value(); })) return std::nullopt;
        return std::move(valoare_);
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::optional<T> valoare_;
};

}  // namespace velmora
