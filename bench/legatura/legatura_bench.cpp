// The link against a bare Beast client doing the same exchange with the same service, in the
// same run: remote-call round trips with 1 and 64 callers, and conversation events relayed per
// second. Then the peak memory of receiving one 64 MiB answer. The service runs in a child
// process, so that its own buffers do not count in this process's memory.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/baza/semnal.hpp"
#include "client/legatura/gazda.hpp"
#include "client/legatura/legatura.hpp"
#include "comun/json_text.hpp"
#include "comun/plic.hpp"
#include "server/serviciu.hpp"

namespace {

using namespace velmora;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Ceas = std::chrono::steady_clock;

// Calls per measurement, split evenly among the callers with integer division: 4000 / 64 = 62
// each, so the 64-caller run makes 3968 calls.
constexpr int kApeluri = 4000;
// Events that the Evenimente method pushes down one connection before it answers.
constexpr int kEvenimente = 200000;
// 64 MiB. The Mare answer is a JSON string 4096 bytes shorter than this, plus its two quotes.
constexpr size_t kMare = 64u << 20;

// --- the service, in a child process ---

[[noreturn]] void servicu(int scrie) {
    // Runs in the forked child. It registers three methods, starts the service, writes its port
    // into the pipe for the parent, then sleeps until it is killed.
    Serviciu s;
    // Echoes the argument back, or the JSON null when the argument is empty.
    s.InregistreazaMetoda("Ecou", [](const ApelServer& a) -> Sau<std::string> {
        return {a.arg.empty() ? "null" : a.arg, {}};
    });
    s.InregistreazaMetoda("Mare", [](const ApelServer&) -> Sau<std::string> {
        return {"\"" + std::string(kMare - 4096, 'm') + "\"", {}};
    });
    std::atomic<bool> gata{false};
    s.InregistreazaMetoda("Evenimente", [&s](const ApelServer& a) -> Sau<std::string> {
        const std::string ev =
            ScriePlic({"eveniment", "",
                       R"({"conv_id":"c1","ev":{"tip":"text","text":"o bucată de text"}})", ""});
        // Each event is parsed again from the same text and handed to TrimiteLa on the caller's
        // connection before the method returns its empty answer.
        for (int i = 0; i < kEvenimente; ++i) s.TrimiteLa(a.conexiune, CitestePlic(ev).valoare);
        return {};
    });
    // If Porneste reports an error, the child exits with status 1 without writing the port.
    if (s.Porneste()) _exit(1);
    // The pipe carries only the port's raw bytes, and the parent reads exactly sizeof(uint16_t).
    const uint16_t port = s.Port();
    (void)!::write(scrie, &port, sizeof port);
    // pause keeps the child alive so the service can go on serving; the parent ends it with
    // SIGKILL.
    for (;;) pause();
}

// --- the link's host: counts events, nothing else ---

class Gazda : public GazdaLegatura {
  public:
    void Emite(const std::string& nume, const std::string&) override {
        // Counts only events named velmora:c1, and opens toate_ exactly when the count reaches
        // kEvenimente, which wakes main once all of them have arrived.
        if (nume == "velmora:c1" && ++evenimente_ == kEvenimente) toate_.Deschide();
    }
    // The remaining overrides return an empty token, ignore session rejection, never require or
    // grant approval and return empty text for uploads.
    std::string JetonCurent() override { return {}; }
    void SesiuneRespinsa() override {}
    void gataReatasarea() override { poarta_.Deschide(); }
    // Main opens poarta_ before the link starts, so every wait on it returns at once.
    bool AsteaptaReatasarea(std::chrono::milliseconds t) override { return poarta_.Asteapta(t); }
    bool trebuieAprobare(const std::string&, const std::string&) override { return false; }
    bool cereAprobare(const CereUnealta&) override { return false; }
    std::string TrimiteFisier(const std::string&) override { return {}; }

    std::atomic<int> evenimente_{0};
    Semnal toate_;
    Semnal poarta_;
};

// --- the bare client: one connection, a reader thread matching answers by id ---

class ClientGol {
  public:
    // Connects and disables Nagle so small calls are not delayed. It raises the message limit to
    // 128 MiB so a 64 MiB answer fits, and starts the reader thread only after the handshake.
    explicit ClientGol(uint16_t port) : ws_(ioc_) {
        asio::ip::tcp::resolver r(ioc_);
        asio::connect(ws_.next_layer(), r.resolve("127.0.0.1", std::to_string(port)));
        ws_.next_layer().set_option(asio::ip::tcp::no_delay(true));
        ws_.read_message_max(128u << 20);
        ws_.handshake("127.0.0.1", "/agent");
        ws_.text(true);
        cititor_ = std::thread([this] { citeste(); });
    }
    // Shutting the socket down makes the reader's blocking read fail, so the thread ends and can
    // be joined.
    ~ClientGol() {
        beast::error_code ec;
        ws_.next_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        cititor_.join();
    }
    // Registers the promise under its id before writing, so an answer that comes back at once
    // still finds it. Writes are serialized by scrie_ because callers share one stream, and the
    // call then blocks until the reader fulfils the promise.
    std::string Cheama(const std::string& metoda, const std::string& arg) {
        const std::string id = std::to_string(++urmatorul_);
        auto p = std::make_shared<std::promise<std::string>>();
        auto f = p->get_future();
        {
            std::lock_guard<std::mutex> l(mu_);
            asteapta_[id] = p;
        }
        const std::string text = ScriePlic({"apel", id, ScrieApel({metoda, arg}), ""});
        {
            std::lock_guard<std::mutex> l(scrie_);
            ws_.write(asio::buffer(text));
        }
        return f.get();
    }
    // Waits on the counter that the reader increments under mu_.
    void AsteaptaEvenimente(int n) {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [&] { return evenimente_ >= n; });
    }

  private:
    // Reads whole messages until the socket fails. An answer whose id has no waiting promise is
    // dropped: operator[] inserts a null pointer, which is erased at once and never set.
    void citeste() {
        beast::flat_buffer b;
        beast::error_code ec;
        for (;;) {
            ws_.read(b, ec);
            if (ec) return;
            const std::string_view m(static_cast<const char*>(b.data().data()), b.size());
            // The plain transport: find the kind and the id by hand, no validation.
            if (m.find("\"fel\":\"eveniment\"") != std::string_view::npos) {
                std::lock_guard<std::mutex> l(mu_);
                ++evenimente_;
                cv_.notify_all();
            } else {
                // Takes the text between "id":" and the next quote; for {"id":"42",...} that is
                // 42.
                const size_t i = m.find("\"id\":\"") + 6;
                const std::string id(m.substr(i, m.find('"', i) - i));
                std::shared_ptr<std::promise<std::string>> p;
                {
                    std::lock_guard<std::mutex> l(mu_);
                    p = asteapta_[id];
                    asteapta_.erase(id);
                }
                // The promise is fulfilled outside the lock, with the whole message text.
                if (p) p->set_value(std::string(m));
            }
            // Empties the buffer so the next message is read into it from the start.
            b.consume(b.size());
        }
    }

    asio::io_context ioc_;
    websocket::stream<asio::ip::tcp::socket> ws_;
    std::thread cititor_;
    std::mutex scrie_;
    std::mutex mu_;
    std::condition_variable cv_;
    // Promises keyed by call id, filled by callers and emptied by the reader, both under mu_.
    std::map<std::string, std::shared_ptr<std::promise<std::string>>> asteapta_;
    // Atomic so that concurrent callers get distinct ids.
    std::atomic<long> urmatorul_{0};
    // A plain int guarded by mu_, because cv_ waits on it under that lock.
    int evenimente_ = 0;
};

// Median and 99th-percentile latency in microseconds, and calls completed per second over the
// whole run.
struct Masura {
    double mediana_us;
    double p99_us;
    double pe_secunda;
};

// Each thread records durations into its own vector, so no lock is needed; the vectors are merged
// and sorted after every thread has been joined.
template <class F>
Masura masoara(int apelanti, F cheama) {
    std::vector<std::vector<double>> durate(apelanti);
    const auto inceput = Ceas::now();
    std::vector<std::thread> fire;
    for (int a = 0; a < apelanti; ++a) {
        fire.emplace_back([&, a] {
            for (int i = 0; i < kApeluri / apelanti; ++i) {
                const auto t = Ceas::now();
                cheama(std::to_string(i));
                durate[a].push_back(
                    std::chrono::duration<double, std::micro>(Ceas::now() - t).count());
            }
        });
    }
    for (auto& f : fire) f.join();
    const double total = std::chrono::duration<double>(Ceas::now() - inceput).count();
    std::vector<double> toate;
    for (auto& d : durate) toate.insert(toate.end(), d.begin(), d.end());
    std::sort(toate.begin(), toate.end());
    // Percentiles are taken by index into the sorted list: with 4000 samples the median is element
    // 2000 and p99 is element 3960. Throughput divides by wall time, which includes starting the
    // threads.
    return {toate[toate.size() / 2], toate[toate.size() * 99 / 100], toate.size() / total};
}

// Returns the number after a key in /proc/self/status, or 0 if the key is absent. The key includes
// its colon, as in VmRSS:.
long kbDin(const char* cheie) {
    std::ifstream f("/proc/self/status");
    std::string linie;
    while (std::getline(f, linie)) {
        if (linie.rfind(cheie, 0) == 0) return std::atol(linie.c_str() + std::strlen(cheie));
    }
    return 0;
}

// A throughput ratio above 1 means the link completed more calls per second than the bare client.
void raport(const char* ce, const Masura& leg, const Masura& gol) {
    std::printf(
        "%-22s legătura: mediană %7.1f µs  p99 %7.1f µs  %8.0f/s | client gol: mediană "
        "%7.1f µs  p99 %7.1f µs  %8.0f/s | raport debit %.2fx\n",
        ce, leg.mediana_us, leg.p99_us, leg.pe_secunda, gol.mediana_us, gol.p99_us, gol.pe_secunda,
        leg.pe_secunda / gol.pe_secunda);
}

}  // namespace

int main() {
    int teava[2];
    if (pipe(teava) != 0) return 1;
    const pid_t copil = fork();
    // The child never returns from servicu, so only the parent reaches the next line.
    if (copil == 0) servicu(teava[1]);
    uint16_t port = 0;
    // Blocks until the child has written its port.
    if (::read(teava[0], &port, sizeof port) != sizeof port) return 1;
    const std::string adresa = "http://127.0.0.1:" + std::to_string(port);

    Gazda gazda;
    // Opens the host's re-attach gate before the link exists, so any wait on it returns at once.
    gazda.gataReatasarea();
    int rezultat = 0;
    {
        // The inner scope destroys the bare client and the link before the child is killed.
        Legatura leg({adresa}, gazda);
        leg.Porneste();
        while (!leg.Conectat()) std::this_thread::sleep_for(10ms);
        ClientGol gol(port);
        const auto prinLegatura = [&](const std::string& a) { leg.Cheama("Ecou", a); };
        const auto prinClientGol = [&](const std::string& a) { gol.Cheama("Ecou", a); };
        masoara(1, prinLegatura);  // warm-up
        masoara(1, prinClientGol);
        // The two measurements in a row run one after the other over separate connections to the
        // same service, never concurrently.
        raport("1 apelant", masoara(1, prinLegatura), masoara(1, prinClientGol));
        raport("64 de apelanți", masoara(64, prinLegatura), masoara(64, prinClientGol));

        auto t = Ceas::now();
        // The call returns an empty answer; the clock stops only when the host has counted every
        // event.
        leg.Cheama("Evenimente");
        gazda.toate_.Asteapta();
        const double evLeg = kEvenimente / std::chrono::duration<double>(Ceas::now() - t).count();
        t = Ceas::now();
        gol.Cheama("Evenimente", "");
        gol.AsteaptaEvenimente(kEvenimente);
        const double evGol = kEvenimente / std::chrono::duration<double>(Ceas::now() - t).count();
        std::printf("evenimente/s            legătura: %.0f | client gol: %.0f | raport %.2fx\n",
                    evLeg, evGol, evLeg / evGol);

        // Peak memory of one 64 MiB answer, from the socket to the caller's result.
        std::ofstream("/proc/self/clear_refs") << "5";
        // Writing 5 to clear_refs resets VmHWM to the current RSS, so the peak read after the call
        // belongs to this call alone.
        const long inainte = kbDin("VmRSS:");
        const auto r = leg.Cheama("Mare");
        const long varf = kbDin("VmHWM:");
        // Growth relative to the message size. For example, a peak 131072 KiB above the baseline
        // gives 131072 * 1024 / 67108864 = 2.0.
        const double raportMemorie = (varf - inainte) * 1024.0 / static_cast<double>(kMare);
        std::printf(
            "răspuns de 64 MiB       %s, %zu octeți; vârf de memorie +%ld KiB = %.2fx mesajul\n",
            r.eroare ? r.eroare.text().c_str() : "primit", r.valoare.size(), varf - inainte,
            raportMemorie);
        // The run fails if the big answer returns an error or costs more than three times its own
        // size.
        if (r.eroare || raportMemorie > 3.0) rezultat = 1;
    }
    ::kill(copil, SIGKILL);
    ::waitpid(copil, nullptr, 0);
    return rezultat;
}
