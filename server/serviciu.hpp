#pragma once
// The stand-in agent service: the envelope protocol on "/agent", uploads on "/incarca" and
// images under "/captura/", all on one port. It is demo and test infrastructure: the client
// never depends on it. Tests run it in-process on 127.0.0.1 with a free port and use the hooks
// below to shape what the client sees.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comun/eroare.hpp"
#include "comun/plic.hpp"

namespace velmora {

struct OptiuniServiciu {
    std::string gazda = "127.0.0.1";
    uint16_t port = 0;       // 0: any free port
    std::string certificat;  // PEM chain and key: when both are set, TLS (https and wss)
    std::string cheie;
    std::string dosarIncarcari;  // "" : a fresh folder under the system's temporary folder
    // "": everything lives in memory. Otherwise accounts, sessions, conversations, settings and
    // sources are loaded from this JSON file at start and written back on every change, so a
    // restarted service keeps its users signed in.
    std::string fisierStare;
    // Tokens older than this are refused, as an expired session is; zero: they never expire.
    // A connection whose token expires gets its next call refused and is then closed, so that
    // the client re-attaches and learns that it must sign in again.
    std::chrono::milliseconds durataSesiune{0};
};

// One remote call as a method handler sees it.
struct ApelServer {
    uint64_t conexiune = 0;  // the connection that made it
    std::string id;          // the envelope's id
    std::string metoda;
    std::string arg;         // raw JSON, "" when absent
    std::string utilizator;  // signed in on this connection, "" when nobody
};

// The answer's raw "date" ("" for none), or the error text that goes into "er".
using MetodaServer = std::function<Sau<std::string>(const ApelServer&)>;

class Serviciu {
  public:
    explicit Serviciu(OptiuniServiciu optiuni = {});
    ~Serviciu();
    Serviciu(const Serviciu&) = delete;
    Serviciu& operator=(const Serviciu&) = delete;

    // Binds and starts serving; the port is known afterwards.
    Eroare Porneste();
    void Opreste();
    uint16_t Port() const;
    // "http://HOST:PORT", or "https://..." with TLS.
    std::string Adresa() const;
    std::string DosarIncarcari() const;

    // --- hooks for tests ---
    // Answers to `metoda` leave after `intarziere` (zero: at once).
    void IntarzieRaspunsul(const std::string& metoda, std::chrono::milliseconds intarziere);
    // Answers to `metoda` are never sent.
    void IgnoraRaspunsul(const std::string& metoda, bool ignora = true);
    // Closes every open connection without a closing handshake.
    void InchideConexiunile();
    // Sends to every open WebSocket connection; returns how many there were.
    size_t TrimiteTuturor(const Plic& plic);
    // Sends any text as one message (binary when asked), valid envelope or not.
    size_t TrimiteTextTuturor(std::string text, bool binar = false);
    // Every envelope received, in order of arrival.
    std::vector<Plic> Primite() const;
    void GolestePrimite();
    // Adds or replaces a method; replaces a built-in one of the same name.
    void InregistreazaMetoda(const std::string& nume, MetodaServer metoda);
    // An image served as "image/png" at "/captura/<nume>".
    void AdaugaImagine(const std::string& nume, std::string octeti);
    // WebSocket connections accepted so far, and those open now.
    size_t Conectari() const;
    size_t ConexiuniDeschise() const;
    // True when at least `n` connections were accepted within `termen`.
    bool AsteaptaConectari(size_t n, std::chrono::milliseconds termen) const;
    // The request target of the last WebSocket upgrade (any path ending in "/agent" is served).
    std::string UltimaTinta() const;

    // --- for method handlers ---
    Eroare TrimiteLa(uint64_t conexiune, const Plic& plic);
    // Sends an envelope to every connection signed in as `utilizator`.
    void TrimiteUtilizatorului(const std::string& utilizator, const Plic& plic);
    // Sends a "cere_unealta" and waits for its "rezultat".
    Sau<Rezultat> CereUnealtaClientului(uint64_t conexiune, const CereUnealta& cerere,
                                        std::chrono::milliseconds termen);

    // Opaque: defined with the network code.
    struct Stare;

  private:
    std::unique_ptr<Stare> s_;
};

}  // namespace velmora
