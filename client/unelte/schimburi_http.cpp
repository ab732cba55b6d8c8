/*
 * Builds the two HTTP exchanges on libcurl: an upload that streams an open file as the POST body
 * and turns the answer into a server path or an "eroare: " text, and an image fetch that refuses
 * any address off the accepted origins or outside "/captura/" before sending, then returns the
 * body as a base64 data URL. Both go through curlNou for a configured handle and through scrieCorp
 * with a Corp to keep the answer under a cap. A body cut at that cap counts as success, as
 * oprireVoita decides. The upload reads its body through citesteSursa from a Sursa that never
 * gives more than the size sent in the header.
 */
#include "client/unelte/schimburi_http.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "client/baza/extinde.hpp"
#include "client/unelte/fisiere.hpp"
#include "comun/json_brut.hpp"

namespace velmora {

namespace {

// Larger files are refused in TrimiteFisierLa before any request; the refusal text calls this
// limit 1 GiB.
constexpr int64_t kMaxIncarcare = 1073741824;
// Only this many bytes of an error answer are kept, and the same count bounds the text shown to
// the user.
constexpr size_t kMaxCorpEroare = 500;
// The answer to an upload is a short JSON object; anything longer is not one.
constexpr size_t kMaxCorpRaspuns = 1 << 20;
// Images are cut at this size; the test calls it 32 MiB.
constexpr size_t kMaxImagine = 33554432;

// One deleter for every libcurl resource, chosen by overload, so each unique_ptr alias below frees
// its handle with the matching libcurl call.
struct StergeCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(char* s) const { curl_free(s); }
};
using Curl = std::unique_ptr<CURL, StergeCurl>;
using UrlCurl = std::unique_ptr<CURLU, StergeCurl>;
using Antete = std::unique_ptr<curl_slist, StergeCurl>;
using TextCurl = std::unique_ptr<char, StergeCurl>;

// libcurl's global init runs once per process under call_once, so handles can be made from several
// threads.
Curl curlNou() {
    static std::once_flag o;
    std::call_once(o, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Curl c(curl_easy_init());
    if (!c) return c;
    // NOSIGNAL keeps libcurl from using signals for timeouts, which a multithreaded client cannot
    // afford.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    // Transfers may use only http and https, whatever scheme the URL carries.
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    return c;
}

// A body kept up to a cap: past it the transfer is stopped on purpose, which is not a failure.
struct Corp {
    // The body kept so far, never longer than the cap in force.
    std::string text;
    size_t max = 0;
    // Set only when bytes were dropped, so a later CURLE_WRITE_ERROR can be told apart from a real
    // one.
    bool taiat = false;
    // The handle of this transfer, so the write callback can read the status code mid-transfer.
    CURL* curl = nullptr;
    // Answers other than 200 are only read as far as an error text needs.
    size_t maxAltStatus = SIZE_MAX;
};

// The cap depends on the status known when each chunk arrives. Example: a 404 with maxAltStatus
// 500, 480 bytes kept and a 100-byte chunk gives loc 20, keeps 20 bytes, sets taiat and returns 0,
// which makes libcurl abort with CURLE_WRITE_ERROR.
size_t scrieCorp(char* p, size_t marime, size_t n, void* date) {
    Corp& c = *static_cast<Corp*>(date);
    const size_t total = marime * n;
    long status = 0;
    curl_easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &status);
    const size_t max = status == 200 ? c.max : std::min(c.max, c.maxAltStatus);
    const size_t loc = max - std::min(max, c.text.size());
    c.text.append(p, std::min(total, loc));
    if (total > loc) {
        c.taiat = true;
        return 0;
    }
    return total;
}

// True only for the abort scrieCorp asked for; any other error code, or a write error without a
// cut, stays a failure.
bool oprireVoita(CURLcode cod, const Corp& c) {
    return cod == CURLE_WRITE_ERROR && c.taiat;
}

// libcurl's error buffer is more specific when it was filled; an empty one falls back to the
// generic text of the code.
std::string eroareCurl(CURLcode cod, const char* detalii) {
    return detalii[0] ? std::string(detalii) : std::string(curl_easy_strerror(cod));
}

// The open file and how many bytes the upload still owes, starting at the size sent as the body
// length.
struct Sursa {
    int fd;
    int64_t ramas;
};

// Never reads past `ramas`, so a file that grew after stat cannot send more than the declared
// length; 0 ends the body, and a read error aborts the transfer.
size_t citesteSursa(char* p, size_t marime, size_t n, void* date) {
    Sursa& s = *static_cast<Sursa*>(date);
    const size_t cerut = std::min<size_t>(marime * n, static_cast<size_t>(s.ramas));
    if (cerut == 0) return 0;
    for (;;) {
        const ssize_t r = read(s.fd, p, cerut);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return CURL_READFUNC_ABORT;
        s.ramas -= r;
        return static_cast<size_t>(r);
    }
}

// Returns an empty view for text that is all white space; otherwise from the first to the last
// non-space byte, so " oops \n" gives "oops".
std::string_view tunde(std::string_view s) {
    constexpr std::string_view alb = " \t\n\v\f\r";
    const size_t a = s.find_first_not_of(alb);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(alb) - a + 1);
}

// The last component of the cleaned path; a name with no '/' comes back whole.
std::string numeFisier(const std::string& cale) {
    const std::string curat = curataCale(cale);
    const size_t bara = curat.find_last_of('/');
    return bara == std::string::npos ? curat : curat.substr(bara + 1);
}

// Closes the file on every way out.
struct Fisier {
    int fd;
    ~Fisier() {
        // A failed open leaves -1, which is not closed.
        if (fd >= 0) close(fd);
    }
};

// `fd` stays owned by the caller. The answer is read with a 1 MiB cap on 200 and kMaxCorpEroare
// otherwise.
std::string trimite(int fd, int64_t marime, const std::string& url, const Timpi& timpi) {
    Curl c = curlNou();
    if (!c) return "eroare: nu am putut pregăti cererea";
    Sursa sursa{fd, marime};
    Corp corp{{}, kMaxCorpRaspuns, false, c.get(), kMaxCorpEroare};
    char detalii[CURL_ERROR_SIZE] = {};
    // No "Expect: 100-continue": the service reads the body at once, and the wait only adds
    // a second to every upload above 1 MiB.
    Antete antete(curl_slist_append(nullptr, "Content-Type: application/octet-stream"));
    // An empty "Expect:" header removes libcurl's own one. The list is released into the append
    // and its returned head is owned again.
    antete.reset(curl_slist_append(antete.release(), "Expect:"));
    CURL* h = c.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(marime));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, citesteSursa);
    curl_easy_setopt(h, CURLOPT_READDATA, &sursa);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, antete.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, scrieCorp);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &corp);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detalii);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timpi.incarcare.count()));
    const CURLcode cod = curl_easy_perform(h);
    // A body cut on purpose still goes on to the status check.
    if (cod != CURLE_OK && !oprireVoita(cod, corp)) {
        return "eroare: nu am putut trimite fișierul: " + eroareCurl(cod, detalii);
    }
    // Stays 0 when no answer arrived.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Example: a 413 page that starts with "  \n" and holds 2000 more bytes keeps 500 bytes, and
    // trimming drops the 3 leading ones, leaving 497.
    if (status != 200) {
        const std::string_view corpEroare =
            std::string_view(corp.text).substr(0, std::min(corp.text.size(), kMaxCorpEroare));
        return "eroare: serverul a răspuns " + std::to_string(status) + ": " +
               std::string(tunde(corpEroare));
    }
    // A JSON answer without a non-empty "cale" text is treated like a non-JSON one.
    std::string caleServer;
    if (auto o = ObiectBrut::Citeste(corp.text);
        o && !o.valoare.text("cale", caleServer) && !caleServer.empty()) {
        return caleServer;
    }
    return "eroare: serverul nu mi-a spus unde a pus fișierul";
}

// The parts of a URL that decide where a request goes.
struct Origine {
    // Port is kept as text; an empty port means libcurl had none.
    std::string schema, gazda, port;
    // Two URLs go to the same place only when scheme, host and port all match.
    bool operator==(const Origine&) const = default;
};

// Any error or missing part gives an empty string; the libcurl copy is freed by TextCurl.
std::string parte(CURLU* u, CURLUPart p, unsigned flags = 0) {
    char* t = nullptr;
    if (curl_url_get(u, p, &t, flags) != CURLUE_OK || !t) return {};
    TextCurl tt(t);
    return std::string(tt.get());
}

// The unsigned char cast keeps bytes above 127 valid for tolower.
std::string mic(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Parses `adresa`; empty when it is not an http(s) URL with a host.
std::optional<Origine> origine(CURLU* u) {
    Origine o{mic(parte(u, CURLUPART_SCHEME)), mic(parte(u, CURLUPART_HOST)),
              parte(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    if ((o.schema != "http" && o.schema != "https") || o.gazda.empty()) return std::nullopt;
    return o;
}

// Null when allocation or parsing fails.
UrlCurl citesteUrl(const std::string& adresa) {
    UrlCurl u(curl_url());
    if (!u) return u;
    // Dot segments are kept as written: a path that holds ".." is refused, not resolved.
    if (curl_url_set(u.get(), CURLUPART_URL, adresa.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) {
        u.reset();
    }
    return u;
}

// Each accepted entry is trimmed and parsed on its own; empty or unparseable entries are skipped,
// not treated as a refusal.
bool adresaAcceptata(const Origine& ceruta, const std::vector<std::string>& acceptate) {
    for (const std::string& a : acceptate) {
        UrlCurl u = citesteUrl(std::string(tunde(a)));
        if (!u) continue;
        if (auto o = origine(u.get()); o && *o == ceruta) return true;
    }
    return false;
}

// Standard padded base64: each 3 bytes give 4 characters. Example: "poza" is one full group plus
// one byte left over, so 8 characters ending in "==".
std::string base64(std::string_view date) {
    static constexpr char kAlfabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    r.reserve((date.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= date.size(); i += 3) {
        const uint32_t v = (static_cast<unsigned char>(date[i]) << 16) |
                           (static_cast<unsigned char>(date[i + 1]) << 8) |
                           static_cast<unsigned char>(date[i + 2]);
        r.push_back(kAlfabet[v >> 18]);
        r.push_back(kAlfabet[(v >> 12) & 63]);
        r.push_back(kAlfabet[(v >> 6) & 63]);
        r.push_back(kAlfabet[v & 63]);
    }
    // One leftover byte yields two characters and "==", two leftover bytes yield three and "=".
    const size_t rest = date.size() - i;
    if (rest == 0) return r;
    uint32_t v = static_cast<unsigned char>(date[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(date[i + 1]) << 8;
    r.push_back(kAlfabet[v >> 18]);
    r.push_back(kAlfabet[(v >> 12) & 63]);
    r.push_back(rest == 2 ? kAlfabet[(v >> 6) & 63] : '=');
    r.push_back('=');
    return r;
}

}  // namespace

// Example: "a &" becomes "a+%26", and a two-byte UTF-8 letter becomes two "%XX" groups.
std::string EscapeazaInterogare(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            r.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            r.push_back('+');
        } else {
            r.push_back('%');
            // High nibble then low nibble, in upper-case hex.
            r.push_back(kHex[c >> 4]);
            r.push_back(kHex[c & 15]);
        }
    }
    return r;
}

// Every local check (stat, folder, size, token, open, URL syntax) runs before any network traffic,
// so a refusal costs no request.
std::string TrimiteFisierLa(const std::string& cale, const std::string& adresaBaza,
                            const std::string& jeton, const Timpi& timpi) {
    const std::string plina = extinde(cale);
    struct stat st;
    if (stat(plina.c_str(), &st) != 0) return "eroare: " + EroareSistem("stat", plina, errno);
    if (S_ISDIR(st.st_mode)) return "eroare: " + plina + " e un folder, nu un fișier";
    if (st.st_size > kMaxIncarcare) {
        char buf[160];
        // Example: 1073741825 bytes prints as 1.0 GiB, though it is over the limit by one byte.
        std::snprintf(buf, sizeof buf,
                      "eroare: fișierul are %.1f GiB, prea mult de trimis (limita 1 GiB)",
                      static_cast<double>(st.st_size) / 1073741824.0);
        return buf;
    }
    if (jeton.empty()) return "eroare: nu sunt conectat la un cont";
    Fisier f{open(plina.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return "eroare: " + EroareSistem("open", plina, errno);

    std::string baza = adresaBaza;
    while (!baza.empty() && baza.back() == '/') baza.pop_back();
    const std::string url = baza + "/incarca?jeton=" + EscapeazaInterogare(jeton) +
                            "&nume=" + EscapeazaInterogare(numeFisier(plina));
    // An empty base address is left to fail at sending time, like any unreachable one.
    if (!baza.empty()) {
        UrlCurl u(curl_url());
        const CURLUcode cod =
            u ? curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
        if (cod != CURLUE_OK) return "eroare: " + baza + ": " + curl_url_strerror(cod);
    }
    // The size from stat becomes the declared body length, and citesteSursa keeps to it.
    return trimite(f.fd, st.st_size, url, timpi);
}

std::string ImagineDeLa(std::string_view adresa, const std::vector<std::string>& acceptate,
                        const Timpi& timpi) {
    // Surrounding white space is removed before parsing.
    UrlCurl u = citesteUrl(std::string(tunde(adresa)));
    if (!u) return {};
    const std::optional<Origine> ceruta = origine(u.get());
    if (!ceruta) return {};
    // The path is percent-decoded before the checks, so "%2e%2e" is caught as ".." and "/Captura/"
    // is refused. With CURLU_PATH_AS_IS, dot segments reach the check unresolved.
    const std::string cale = parte(u.get(), CURLUPART_PATH, CURLU_URLDECODE);
    if (cale.rfind("/captura/", 0) != 0 || cale.find("..") != std::string::npos) return {};
    if (!adresaAcceptata(*ceruta, acceptate)) return {};
    // The request uses libcurl's normalized form of the URL, not the text as given.
    const std::string url = parte(u.get(), CURLUPART_URL);
    if (url.empty()) return {};

    Curl c = curlNou();
    if (!c) return {};
    // maxAltStatus 0 means a non-200 body is dropped at its first chunk.
    Corp corp{{}, kMaxImagine, false, c.get(), 0};
    CURL* h = c.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, scrieCorp);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &corp);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timpi.imagine.count()));
    const CURLcode cod = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The status is checked first, so any non-200 answer is refused whatever the transfer code.
    if (status != 200) return {};
    if (cod != CURLE_OK && !oprireVoita(cod, corp)) return {};
    const char* tip = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &tip);
    // The type must begin with lowercase "image/"; its full text, parameters included, goes into
    // the data URL.
    if (!tip || std::string_view(tip).rfind("image/", 0) != 0) return {};
    return "data:" + std::string(tip) + ";base64," + base64(corp.text);
}

}  // namespace velmora
