#pragma once
// The link's short-lived tasks (re-attach, tool requests): each runs on a thread of its own,
// finished threads are joined when the next one starts, and the owner joins the rest before it
// goes away, so that no task outlives what it uses.
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class Sarcini {
  public:
    Sarcini() = default;
    Sarcini(const Sarcini&) = delete;
    Sarcini& operator=(const Sarcini&) = delete;
    ~Sarcini() { AsteaptaToate(); }

    void Porneste(std::function<void()> f);
    // Joins every task, including those started meanwhile.
    void AsteaptaToate();

  private:
    void stringeTerminate();  // under mu_

    std::mutex mu_;
    std::list<std::thread> fire_;
    std::vector<std::thread::id> terminate_;
};

}  // namespace velmora
