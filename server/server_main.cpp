// velmora-server: the stand-in agent service for the local demo and the tests.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/serviciu.hpp"

namespace {

void ajutor() {
    std::puts(
        "folosire: velmora-server [--adresa GAZDA:PORT] [--certificat FISIER.pem --cheie "
        "FISIER.pem] [--incarcari DOSAR]\n"
        "                     [--stare FISIER] [--durata-sesiune SECUNDE]\n"
        "  --adresa      unde ascultă (implicit 127.0.0.1:7788)\n"
        "  --certificat  lanțul de certificate PEM: cu --cheie, serviciul vorbește TLS\n"
        "  --cheie       cheia privată PEM\n"
        "  --incarcari   dosarul fișierelor încărcate (implicit unul temporar nou)\n"
        "  --stare       fișierul JSON în care se păstrează conturile, sesiunile, conversațiile,\n"
        "                setările și sursele între porniri (implicit totul stă în memorie)\n"
        "  --durata-sesiune  după câte secunde expiră o sesiune (implicit niciodată)");
}

// A 1x1 PNG, so that "/captura/demo.png" shows something in the demo.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x60, 0x68, 0xf8, 0xcf, 0x00, 0x00, 0x03, 0x83, 0x01, 0x80, 0x6a, 0x8e,
    0xd6, 0x9c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

int main(int argc, char** argv) {
    velmora::OptiuniServiciu o;
    std::string adresa = "127.0.0.1:7788";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool areValoare = i + 1 < argc;
        if (a == "--adresa" && areValoare) {
            adresa = argv[++i];
        } else if (a == "--certificat" && areValoare) {
            o.certificat = argv[++i];
        } else if (a == "--cheie" && areValoare) {
            o.cheie = argv[++i];
        } else if (a == "--incarcari" && areValoare) {
            o.dosarIncarcari = argv[++i];
        } else if (a == "--stare" && areValoare) {
            o.fisierStare = argv[++i];
        } else if (a == "--durata-sesiune" && areValoare) {
            char* capat = nullptr;
            const double secunde = std::strtod(argv[++i], &capat);
            if (capat == argv[i] || *capat != '\0' || !(secunde > 0) || secunde > 1e9) {
                std::fprintf(stderr, "--durata-sesiune vrea un număr pozitiv de secunde\n");
                return 2;
            }
            o.durataSesiune = std::chrono::milliseconds(static_cast<int64_t>(secunde * 1000));
        } else {
            ajutor();
            return a == "--ajutor" || a == "-h" || a == "--help" ? 0 : 2;
        }
    }
    const size_t doua = adresa.rfind(':');
    if (doua == std::string::npos) {
        std::fprintf(stderr, "adresa trebuie să fie GAZDA:PORT\n");
        return 2;
    }
    o.gazda = adresa.substr(0, doua);
    if (o.gazda.size() > 2 && o.gazda.front() == '[')
        o.gazda = o.gazda.substr(1, o.gazda.size() - 2);
    o.port = static_cast<uint16_t>(std::strtoul(adresa.c_str() + doua + 1, nullptr, 10));

    // Block the stop signals before any thread starts, then wait for one here.
    sigset_t semnale;
    sigemptyset(&semnale);
    sigaddset(&semnale, SIGINT);
    sigaddset(&semnale, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &semnale, nullptr);

    velmora::Serviciu s(o);
    if (auto e = s.Porneste()) {
        std::fprintf(stderr, "velmora-server: %s\n", e.text().c_str());
        return 1;
    }
    s.AdaugaImagine("demo.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    std::printf("velmora-server ascultă pe %s (încărcări în %s)\n", s.Adresa().c_str(),
                s.DosarIncarcari().c_str());
    std::fflush(stdout);
    int semnal = 0;
    sigwait(&semnale, &semnal);
    s.Opreste();
    return 0;
}
