/*
 * Keeps accounts and sessions in memory. Passwords become salted PBKDF2-HMAC-SHA256 hashes. A
 * login hands out a random hex token, and the SHA-256 hex of that token keys the session map;
 * lookups check the session's age against the configured duration. Slow hashing runs without mu_:
 * salt and hash are copied out under one lock and results are written back under a second. Exporta
 * and Importa move both maps to and from JSON with byte fields as lower-case hex, and Importa
 * builds fresh maps before swapping them in.
 */
#include "server/conturi.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <boost/json/object.hpp>

#include "server/json_citire.hpp"

namespace velmora {
namespace {

namespace json = boost::json;

// PBKDF2 iteration count. It is not saved with the account, so changing it makes every stored hash
// fail verification.
constexpr int kIteratii = 100000;
// Derived key length in bytes; Importa rejects a saved hash that does not decode to exactly this
// many bytes, that is 64 hex characters.
constexpr size_t kLungimeHash = 32;

// The same password and salt always give the same kLungimeHash bytes, which is what parolaCorecta
// relies on.
std::string hashParola(const std::string& parola, const std::string& sare) {
    std::string h(kLungimeHash, '\0');
    PKCS5_PBKDF2_HMAC(parola.data(), static_cast<int>(parola.size()),
                      reinterpret_cast<const unsigned char*>(sare.data()),
                      static_cast<int>(sare.size()), kIteratii, EVP_sha256(),
                      static_cast<int>(h.size()), reinterpret_cast<unsigned char*>(h.data()));
    return h;
}

// Raw random bytes held in a std::string; they may contain NUL, so callers use size(), not
// c_str().
std::string octetiAleatori(size_t n) {
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n));
    return s;
}

// CRYPTO_memcmp reads h.size() bytes of both strings, so the sizes are compared first; its running
// time does not depend on where the bytes first differ.
bool parolaCorecta(const std::string& parola, const std::string& sare, const std::string& hash) {
    const std::string h = hashParola(parola, sare);
    return h.size() == hash.size() && CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0;
}

// Session key: the token's SHA-256 as 64 lower-case hex characters, so the stored map and the
// saved state hold no token itself.
std::string hashJeton(const std::string& jeton) {
    unsigned char h[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(jeton.data()), jeton.size(), h);
    return Hex(std::string(reinterpret_cast<const char*>(h), sizeof h));
}

// Wall-clock milliseconds, comparable with creataMs values saved before a restart.
int64_t acumMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// High nibble first: byte 0xA7 gives "a7".
std::string Hex(const std::string& octeti) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : octeti) {
        s.push_back(kHex[c >> 4]);
        s.push_back(kHex[c & 0xF]);
    }
    return s;
}

// Accepts lower-case digits only: "a7" gives the byte 0xA7, while "A7", odd lengths and any other
// character give nullopt.
std::optional<std::string> DinHex(const std::string& hex) {
    const auto cifra = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Checked before the loop so hex[i + 1] is always in range.
    if (hex.size() % 2) return std::nullopt;
    std::string r;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int a = cifra(hex[i]), b = cifra(hex[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        r.push_back(static_cast<char>(a * 16 + b));
    }
    return r;
}

std::string HexAleator(size_t octeti) {
    return Hex(octetiAleatori(octeti));
}

void Conturi::SeteazaDurata(std::chrono::milliseconds durata) {
    std::lock_guard<std::mutex> l(mu_);
    durata_ = durata;
}

// Caller holds mu_. With durata_ of 3600000 ms, a session created at time t is refused from t +
// 3600000 on, the boundary included; 0 disables expiry.
bool Conturi::expirata(const Sesiune_& s) const {
    return durata_.count() > 0 && acumMs() - s.creataMs >= durata_.count();
}

bool Conturi::AreConturi() const {
    std::lock_guard<std::mutex> l(mu_);
    return !conturi_.empty();
}

// Caller holds mu_. 32 random bytes make a 64-character token; only its hash is stored, so the
// returned text is the only copy.
std::string Conturi::jetonNou(const std::string& utilizator) {
    std::string jeton = HexAleator(32);
    sesiuni_[hashJeton(jeton)] = Sesiune_{utilizator, acumMs()};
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
    // The lock covers only the insert; emplace leaves an existing account untouched, so a taken
    // name fails without overwriting its hash.
    std::lock_guard<std::mutex> l(mu_);
    if (!conturi_.emplace(utilizator, std::move(c)).second) {
        r.eroare = Eroare::cu("utilizatorul " + utilizator + " există deja");
        return r;
    }
    // Registering also logs the user in, with the token made under the same lock as the insert.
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
    // An empty hash means no such account, since stored hashes are always kLungimeHash bytes; both
    // cases give the same message.
    if (hash.empty() || !parolaCorecta(parola, sare, hash)) {
        r.eroare = Eroare::cu("utilizator sau parolă greșită");
        return r;
    }
    // The lock was released for hashing, so it is taken again for the session insert.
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
    // A new salt as well as a new hash; existing sessions of this user stay valid.
    const std::string sareNoua = octetiAleatori(16);
    const std::string hashNou = hashParola(noua, sareNoua);
    std::lock_guard<std::mutex> l(mu_);
    auto& c = conturi_[utilizator];
    c.sare = sareNoua;
    c.hash = hashNou;
    return {};
}

std::optional<std::string> Conturi::Sesiune(const std::string& jeton) const {
    const std::string cheie = hashJeton(jeton);
    std::lock_guard<std::mutex> l(mu_);
    const auto it = sesiuni_.find(cheie);
    // An expired session is refused but left in the map; Exporta is what leaves it out.
    if (it == sesiuni_.end() || expirata(it->second)) return std::nullopt;
    return it->second.utilizator;
}

void Conturi::Deconecteaza(const std::string& jeton) {
    const std::string cheie = hashJeton(jeton);
    std::lock_guard<std::mutex> l(mu_);
    sesiuni_.erase(cheie);
}

std::optional<Profil> Conturi::CitesteProfil(const std::string& utilizator) const {
    std::lock_guard<std::mutex> l(mu_);
    const auto it = conturi_.find(utilizator);
    if (it == conturi_.end()) return std::nullopt;
    return it->second.profil;
}

// An unknown user makes this do nothing.
void Conturi::SalveazaProfil(const std::string& utilizator, const Profil& p) {
    std::lock_guard<std::mutex> l(mu_);
    const auto it = conturi_.find(utilizator);
    if (it != conturi_.end()) it->second.profil = p;
}

json::value Conturi::Exporta() const {
    std::lock_guard<std::mutex> l(mu_);
    json::object conturi;
    for (const auto& [nume, c] : conturi_) {
        conturi[nume] = json::object{{"sare", Hex(c.sare)},      {"hash", Hex(c.hash)},
                                     {"nume", c.profil.nume},    {"cine_sunt", c.profil.cineSunt},
                                     {"ce_fac", c.profil.ceFac}, {"reguli", c.profil.reguli}};
    }
    // Expired sessions are dropped here, so the file does not grow with them.
    json::object sesiuni;
    for (const auto& [cheie, s] : sesiuni_) {
        if (expirata(s)) continue;
        sesiuni[cheie] = json::object{{"utilizator", s.utilizator}, {"creata_ms", s.creataMs}};
    }
    return json::object{{"conturi", std::move(conturi)}, {"sesiuni", std::move(sesiuni)}};
}

// Everything is parsed into new maps before locking, so any malformed account or session returns
// an error and leaves the current state unchanged.
Eroare Conturi::Importa(const json::value& v) {
    const auto* o = v.if_object();
    const auto* conturi = o ? o->if_contains("conturi") : nullptr;
    const auto* sesiuni = o ? o->if_contains("sesiuni") : nullptr;
    if (!conturi || !conturi->is_object() || !sesiuni || !sesiuni->is_object()) {
        return Eroare::cu("conturile din starea salvată nu se pot citi");
    }
    std::map<std::string, Cont> noi;
    for (const auto& [nume, brut] : conturi->get_object()) {
        const auto* c = brut.if_object();
        if (!c) return Eroare::cu("contul " + std::string(nume) + " nu se poate citi");
        const auto sare = DinHex(TextDin(*c, "sare"));
        const auto hash = DinHex(TextDin(*c, "hash"));
        if (!sare || !hash || hash->size() != kLungimeHash) {
            return Eroare::cu("contul " + std::string(nume) + " nu are o parolă validă");
        }
        noi[std::string(nume)] = Cont{*sare, *hash,
                                      Profil{TextDin(*c, "nume"), TextDin(*c, "cine_sunt"),
                                             TextDin(*c, "ce_fac"), TextDin(*c, "reguli")}};
    }
    std::map<std::string, Sesiune_> sesiuniNoi;
    for (const auto& [cheie, brut] : sesiuni->get_object()) {
        const auto* s = brut.if_object();
        const auto* creata = s ? s->if_contains("creata_ms") : nullptr;
        // creata_ms must be a signed 64-bit JSON integer.
        if (!creata || !creata->is_int64()) return Eroare::cu("o sesiune nu se poate citi");
        sesiuniNoi[std::string(cheie)] = Sesiune_{TextDin(*s, "utilizator"), creata->get_int64()};
    }
    // Both maps are swapped under one lock, so a reader never sees accounts from one state and
    // sessions from another.
    std::lock_guard<std::mutex> l(mu_);
    conturi_ = std::move(noi);
    sesiuni_ = std::move(sesiuniNoi);
    return {};
}

}  // namespace velmora
