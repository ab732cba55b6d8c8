#include "server/conturi.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velmora {
namespace {

constexpr int kIteratii = 100000;
constexpr size_t kLungimeHash = 32;

std::string hashParola(const std::string& parola, const std::string& sare) {
    std::string h(kLungimeHash, '\0');
    PKCS5_PBKDF2_HMAC(parola.data(), static_cast<int>(parola.size()),
                      reinterpret_cast<const unsigned char*>(sare.data()),
                      static_cast<int>(sare.size()), kIteratii, EVP_sha256(),
                      static_cast<int>(h.size()), reinterpret_cast<unsigned char*>(h.data()));
    return h;
}

std::string octetiAleatori(size_t n) {
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n));
    return s;
}

bool parolaCorecta(const std::string& parola, const std::string& sare, const std::string& hash) {
    const std::string h = hashParola(parola, sare);
    return h.size() == hash.size() && CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0;
}

}  // namespace

std::string HexAleator(size_t octeti) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : octetiAleatori(octeti)) {
        s.push_back(kHex[c >> 4]);
        s.push_back(kHex[c & 0xF]);
    }
    return s;
}

bool Conturi::AreConturi() const {
    std::lock_guard<std::mutex> l(mu_);
    return !conturi_.empty();
}

std::string Conturi::jetonNou(const std::string& utilizator) {
    std::string jeton = HexAleator(32);
    sesiuni_[jeton] = utilizator;
    return jeton;
}

Sau<std::string> Conturi::Inregistreaza(const std::string& utilizator, const std::string& parola,
                                        const Profil& profil) {
    Sau<std::string> r;
    if (utilizator.empty()) {
        r.eroare = Eroare::cu("alege un nume de utilizator");
        return r;
    }
    if (parola.size() < 4) {
        r.eroare = Eroare::cu("parola trebuie să aibă cel puțin 4 caractere");
        return r;
    }
    Cont c;
    c.sare = octetiAleatori(16);
    c.hash = hashParola(parola, c.sare);  // outside the lock: it is slow on purpose
    c.profil = profil;
    std::lock_guard<std::mutex> l(mu_);
    if (!conturi_.emplace(utilizator, std::move(c)).second) {
        r.eroare = Eroare::cu("utilizatorul " + utilizator + " există deja");
        return r;
    }
    r.valoare = jetonNou(utilizator);
    return r;
}

Sau<std::string> Conturi::Autentifica(const std::string& utilizator, const std::string& parola) {
    Sau<std::string> r;
    std::string sare, hash;
    {
        std::lock_guard<std::mutex> l(mu_);
        const auto it = conturi_.find(utilizator);
        if (it != conturi_.end()) {
            sare = it->second.sare;
            hash = it->second.hash;
        }
    }
    if (hash.empty() || !parolaCorecta(parola, sare, hash)) {
        r.eroare = Eroare::cu("utilizator sau parolă greșită");
        return r;
    }
    std::lock_guard<std::mutex> l(mu_);
    r.valoare = jetonNou(utilizator);
    return r;
}

Eroare Conturi::SchimbaParola(const std::string& utilizator, const std::string& veche,
                              const std::string& noua) {
    if (noua.size() < 4) return Eroare::cu("parola trebuie să aibă cel puțin 4 caractere");
    std::string sare, hash;
    {
        std::lock_guard<std::mutex> l(mu_);
        const auto it = conturi_.find(utilizator);
        if (it == conturi_.end()) return Eroare::cu("contul nu există");
        sare = it->second.sare;
        hash = it->second.hash;
    }
    if (!parolaCorecta(veche, sare, hash)) return Eroare::cu("parola veche este greșită");
    const std::string sareNoua = octetiAleatori(16);
    const std::string hashNou = hashParola(noua, sareNoua);
    std::lock_guard<std::mutex> l(mu_);
    auto& c = conturi_[utilizator];
    c.sare = sareNoua;
    c.hash = hashNou;
    return {};
}

std::optional<std::string> Conturi::Sesiune(const std::string& jeton) const {
    std::lock_guard<std::mutex> l(mu_);
    const auto it = sesiuni_.find(jeton);
    if (it == sesiuni_.end()) return std::nullopt;
    return it->second;
}

void Conturi::Deconecteaza(const std::string& jeton) {
    std::lock_guard<std::mutex> l(mu_);
    sesiuni_.erase(jeton);
}

std::optional<Profil> Conturi::CitesteProfil(const std::string& utilizator) const {
    std::lock_guard<std::mutex> l(mu_);
    const auto it = conturi_.find(utilizator);
    if (it == conturi_.end()) return std::nullopt;
    return it->second.profil;
}

void Conturi::SalveazaProfil(const std::string& utilizator, const Profil& p) {
    std::lock_guard<std::mutex> l(mu_);
    const auto it = conturi_.find(utilizator);
    if (it != conturi_.end()) it->second.profil = p;
}

}  // namespace velmora
