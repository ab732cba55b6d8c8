/*
 * Runs each task on a thread of its own and reclaims the threads as they end. After its function
 * returns, each thread records its id in terminate_ under mu_. The next Porneste joins and removes
 * those threads before starting another. AsteaptaToate takes the whole list out under the lock,
 * joins it outside the lock, and repeats until no thread is left.
 */
#include "client/legatura/sarcini.hpp"

#include <algorithm>

namespace velmora {

void Sarcini::stringeTerminate() {
    for (const auto id : terminate_) {
        const auto it = std::find_if(fire_.begin(), fire_.end(),
                                     [id](const std::thread& t) { return t.get_id() == id; });
        if (it == fire_.end()) continue;
        // The thread has already recorded its id, so only its unlock and exit remain, and this
        // join returns quickly; ids not found were already joined by AsteaptaToate.
        it->join();
        fire_.erase(it);
    }
    terminate_.clear();
}

void Sarcini::Porneste(std::function<void()> f) {
    std::lock_guard<std::mutex> l(mu_);
    stringeTerminate();
    fire_.emplace_back([this, f = std::move(f)] {
        // The id is recorded only after f returns, so a thread listed in terminate_ has no work
        // left.
        f();
        std::lock_guard<std::mutex> g(mu_);
        terminate_.push_back(std::this_thread::get_id());
    });
}

void Sarcini::AsteaptaToate() {
    // Loops because tasks being joined may start new ones through Porneste.
    for (;;) {
        std::list<std::thread> de_asteptat;
        std::vector<std::thread::id> iduri;
        {
            std::lock_guard<std::mutex> l(mu_);
            if (fire_.empty()) return;
            // Joining outside the lock lets finishing threads take mu_ to record their ids;
            // joining under the lock would block them forever.
            de_asteptat.swap(fire_);
        }
        for (auto& t : de_asteptat) {
            iduri.push_back(t.get_id());
            t.join();
        }
        // Their ids were pushed before they ended; drop them before they can be reused.
        std::lock_guard<std::mutex> l(mu_);
        std::erase_if(terminate_, [&](std::thread::id id) {
            return std::find(iduri.begin(), iduri.end(), id) != iduri.end();
        });
    }
}

}  // namespace velmora
