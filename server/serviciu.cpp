/*
 * Serves the agent protocol over WebSocket, plus plain HTTP uploads and images, using Boost.Asio
 * and Beast on one io_context that a single thread runs. Porneste binds the acceptor and spawns
 * accepta; each accepted socket (after a TLS handshake when configured) goes to serveste, which
 * reads only the request header and routes it: an upgrade whose path ends in "/agent" becomes a
 * ConexiuneWs, POST /incarca stores a file, and GET /captura/ returns a registered image. Incoming
 * envelopes reach primeste: calls run on the worker pool through Nucleu and are answered with the
 * same ID, while results wake a thread blocked in CereUnealtaClientului. The connection map,
 * recorded envelopes, test delays and ignores, images and pending tool requests all sit in Stare
 * under mu. Opreste must finish before the object goes away; the destructor calls it.
 */
#include "server/serviciu.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "client/baza/semnal.hpp"
#include "comun/json_text.hpp"
#include "server/conturi.hpp"
#include "server/nucleu.hpp"

namespace velmora {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
namespace fs = std::filesystem;
using asio::ip::tcp;
using boost::system::error_code;

// Every use pairs this with redirect_error, so failed operations fill an error_code instead of
// throwing out of the coroutine.
constexpr auto kCuEroare = asio::use_awaitable;
// Above the client's own limit, so that tests can send it messages that are too long.
constexpr size_t kLimitaServer = 256u << 20;

// Keeps only the last component of an uploaded file's name.
std::string numeSigur(std::string nume) {
    // Both '/' and '\\' count as separators, so "a/b\\c.txt" becomes "c.txt"; a result that is
    // empty, "." or ".." becomes "fisier", so the name never points at the upload directory or its
    // parent.
    const size_t bara = nume.find_last_of("/\\");
    if (bara != std::string::npos) nume = nume.substr(bara + 1);
    if (nume.empty() || nume == "." || nume == "..") nume = "fisier";
    return nume;
}

// Callers use these from any thread; ConexiuneWs posts each call to its stream's executor, so they
// return without waiting for I/O.
class ConexiuneServer {
  public:
    virtual ~ConexiuneServer() = default;
    virtual void Trimite(std::string text, bool binar) = 0;
    virtual void Inchide() = 0;
    // Closes once everything sent so far has been written.
    virtual void InchideDupaTrimitere() = 0;
};

// What a connection whose session expired may still do: sign in again, or leave.
bool faraSesiune(const std::string& metoda) {
    // Only these five method names pass executa's expired-session check; any other call on such a
    // connection gets an error reply and the connection is closed.
    return metoda == "Poarta" || metoda == "Autentifica" || metoda == "Inregistreaza" ||
           metoda == "Reataseaza" || metoda == "Deconecteaza";
}

}  // namespace

// Members are initialised in declaration order, so ioc exists before acceptor(ioc) runs;
// destruction runs in reverse, leaving ioc last.
struct Serviciu::Stare {
    Stare(Serviciu& s, OptiuniServiciu o)
        : serviciu(s), opt(std::move(o)), acceptor(ioc), nucleu(s) {}

    Serviciu& serviciu;
    OptiuniServiciu opt;
    asio::io_context ioc;
    // Keeps ioc.run() from returning while no handler is pending; Opreste resets it just before
    // stopping the context.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> lucru;
    std::thread firIo;
    // Handlers may wait (tool requests, delays in tests): they never run on the I/O thread.
    asio::thread_pool lucratori{16};
    tcp::acceptor acceptor;
    std::optional<ssl::context> tls;
    std::string dosarIncarcari;
    uint16_t port = 0;
    bool pornit = false;
    Nucleu nucleu;

    mutable std::mutex mu;
    mutable std::condition_variable cvConectari;
    // conexiuni holds only open connections, while conectari counts every connection ever
    // registered and never decreases; AsteaptaConectari waits on the latter.
    std::map<uint64_t, std::shared_ptr<ConexiuneServer>> conexiuni;
    // Ids start at 1 and only grow, so one Serviciu never reuses a connection id.
    uint64_t urmatorul = 1;
    size_t conectari = 0;
    // Every envelope that parsed, calls and results alike, in arrival order, until GolestePrimite
    // clears it.
    std::vector<Plic> primite;
    std::string ultimaTinta;
    std::map<std::string, std::chrono::milliseconds> intarzieri;
    std::set<std::string> ignorate;
    std::map<std::string, std::string> imagini;
    // Tool request id to the one-slot queue its CereUnealtaClientului caller waits on; whichever
    // side removes the entry first decides whether a late result is still delivered.
    std::map<std::string, std::shared_ptr<Coada1<Sau<Rezultat>>>> asteptari;
    bool oprit = false;

    std::string adresa() const {
        std::string gazda =
            opt.gazda.find(':') != std::string::npos ? "[" + opt.gazda + "]" : opt.gazda;
        return std::string(tls ? "https://" : "http://") + gazda + ":" + std::to_string(port);
    }

    uint64_t inregistreaza(std::shared_ptr<ConexiuneServer> c) {
        uint64_t id;
        {
            std::lock_guard<std::mutex> l(mu);
            id = urmatorul++;
            conexiuni[id] = std::move(c);
            ++conectari;
        }
        // Notified outside the lock; this wakes both AsteaptaConectari and the wait in Opreste.
        cvConectari.notify_all();
        return id;
    }

    void scoate(uint64_t id) {
        {
            std::lock_guard<std::mutex> l(mu);
            conexiuni.erase(id);
        }
        cvConectari.notify_all();
        // Nucleu is told after the entry is gone and outside mu, so it can drop that connection's
        // binding to a user.
        nucleu.ConexiuneInchisa(id);
    }

    std::shared_ptr<ConexiuneServer> conexiunea(uint64_t id) {
        std::lock_guard<std::mutex> l(mu);
        const auto it = conexiuni.find(id);
        return it == conexiuni.end() ? nullptr : it->second;
    }

    // On the I/O thread: records the envelope and hands it on without waiting.
    void primeste(uint64_t id, const std::string& mesaj) {
        auto citit = CitestePlic(mesaj);
        // Text that is not a valid envelope is dropped: not recorded in primite and not answered.
        if (citit.eroare) return;
        Plic p = std::move(citit.valoare);
        {
            std::lock_guard<std::mutex> l(mu);
            primite.push_back(p);
        }
        if (p.Fel == kApel) {
            // The call runs on the pool because methods may block; the lambda holds its own copy
            // of the envelope, and the I/O thread goes straight back to reading.
            asio::post(lucratori, [this, id, p = std::move(p)] { executa(id, p); });
        } else if (p.Fel == kRezultat) {
            std::shared_ptr<Coada1<Sau<Rezultat>>> coada;
            {
                std::lock_guard<std::mutex> l(mu);
                const auto it = asteptari.find(p.ID);
                // A result whose id nobody waits for (timed out, already answered, or cleared by
                // Opreste) is ignored; erasing under the lock lets only the first result for an id
                // through.
                if (it == asteptari.end()) return;
                coada = it->second;
                asteptari.erase(it);
            }
            auto r = CitesteRezultat(p.Date);
            coada->Pune(std::move(r));
        }
    }

    void executa(uint64_t id, const Plic& p) {
        // The reply reuses the call's ID so the client can match it to its request.
        Plic raspuns{std::string(kRaspuns), p.ID, {}, {}};
        const auto apel = CitesteApel(p.Date);
        // Expiry is queried for every call, but an unparseable call is answered with its parse
        // error whatever the session state.
        const bool expirata = nucleu.SesiuneExpirata(id);
        if (apel.eroare) {
            raspuns.Er = "apel nevalid: " + apel.eroare.text();
        } else if (expirata && !faraSesiune(apel.valoare.Metoda)) {
            raspuns.Er = "sesiunea a expirat: trebuie să te conectezi din nou";
            if (auto c = conexiunea(id)) {
                c->Trimite(ScriePlic(raspuns), false);
                c->InchideDupaTrimitere();
            }
            return;
        } else {
            // The acting user is whoever Nucleu has bound to this connection, not anything the
            // call itself names.
            const ApelServer a{id, p.ID, apel.valoare.Metoda, apel.valoare.Arg,
                               nucleu.UtilizatorConexiunii(id)};
            auto r = nucleu.Executa(a);
            if (r.eroare) {
                raspuns.Er = r.eroare.text();
            } else {
                raspuns.Date = std::move(r.valoare);
            }
        }
        std::chrono::milliseconds intarziere{0};
        {
            std::lock_guard<std::mutex> l(mu);
            // An ignored method has already run; only its reply is dropped. Delays and ignores
            // apply only to calls that parsed.
            if (!apel.eroare && ignorate.count(apel.valoare.Metoda)) return;
            if (!apel.eroare) {
                const auto it = intarzieri.find(apel.valoare.Metoda);
                if (it != intarzieri.end()) intarziere = it->second;
            }
        }
        auto c = conexiunea(id);
        // If the connection closed while the method ran, the reply is discarded.
        if (!c) return;
        std::string text = ScriePlic(raspuns);
        if (intarziere.count() <= 0) {
            c->Trimite(std::move(text), false);
            return;
        }
        // The timer's shared_ptr is captured in its own handler, keeping it alive until it fires,
        // and c keeps the connection object alive; the worker returns at once, and a cancelled
        // wait sends nothing.
        auto ceas = std::make_shared<asio::steady_timer>(ioc, intarziere);
        ceas->async_wait([ceas, c, text = std::move(text)](const error_code& ec) mutable {
            if (!ec) c->Trimite(std::move(text), false);
        });
    }

    template <class Flux>
    asio::awaitable<void> raspundeHttp(Flux& flux, http::status cod, std::string tip,
                                       std::string corp) {
        // HTTP/1.1 with keep-alive off; prepare_payload sets Content-Length from the body. Write
        // errors are not reported, since the connection ends after this anyway.
        http::response<http::string_body> r{cod, 11};
        r.set(http::field::server, "velmora-server");
        r.set(http::field::content_type, tip);
        r.keep_alive(false);
        r.body() = std::move(corp);
        r.prepare_payload();
        error_code ec;
        co_await http::async_write(flux, r, asio::redirect_error(kCuEroare, ec));
    }

    template <class Flux>
    asio::awaitable<void> incarca(Flux& flux, beast::flat_buffer& tampon,
                                  http::request_parser<http::empty_body>& antet) {
        std::string jeton, nume;
        // Keys other than jeton and nume are ignored, and a repeated key keeps its last value; an
        // unparseable target leaves the token empty and yields 401.
        const auto tinta = boost::urls::parse_origin_form(antet.get().target());
        if (tinta) {
            for (const auto& p : tinta->params()) {
                if (p.key == "jeton") jeton = p.value;
                if (p.key == "nume") nume = p.value;
            }
        }
        // The token must name a session that Conturi still holds.
        if (jeton.empty() || !nucleu.conturi().Sesiune(jeton)) {
            co_await raspundeHttp(flux, http::status::unauthorized, "text/plain; charset=utf-8",
                                  "jeton nevalid");
            co_return;
        }
        // Each upload gets its own new subdirectory, so two uploads with the same file name land
        // in different places.
        const fs::path dosar = fs::path(dosarIncarcari) / HexAleator(8);
        std::error_code fec;
        // A failure to create the directory is not checked here; it shows up as the open below
        // failing, answered with 500.
        fs::create_directories(dosar, fec);
        const fs::path cale = dosar / numeSigur(nume);
        error_code ec;
        // A client sending Expect: 100-continue holds back the body until it sees this interim
        // response.
        if (antet.get()[http::field::expect] == "100-continue") {
            http::response<http::empty_body> continua{http::status::continue_, 11};
            co_await http::async_write(flux, continua, asio::redirect_error(kCuEroare, ec));
            if (ec) co_return;
        }
        // Building the file_body parser from the header parser keeps the header already read and
        // continues with the body; body_limit(boost::none) lifts Beast's default body size limit.
        http::request_parser<http::file_body> corp{std::move(antet)};
        corp.body_limit(boost::none);
        corp.get().body().open(cale.c_str(), beast::file_mode::write, ec);
        if (ec) {
            co_await raspundeHttp(flux, http::status::internal_server_error,
                                  "text/plain; charset=utf-8", "nu pot scrie fișierul");
            co_return;
        }
        co_await http::async_read(flux, tampon, corp, asio::redirect_error(kCuEroare, ec));
        // The file is closed before the read error is checked, so its handle is released on every
        // path.
        corp.get().body().close();
        if (ec) co_return;
        // The reply gives the file's path on the server's disk, JSON-escaped by TextJson.
        co_await raspundeHttp(flux, http::status::ok, "application/json",
                              "{\"cale\":" + TextJson(cale.string()) + "}");
    }

    template <class Flux>
    asio::awaitable<void> captura(Flux& flux, std::string_view cale) {
        std::string nume;
        if (auto u = boost::urls::parse_origin_form(cale)) {
            // serveste sends only paths starting with "/captura/" here, so the image name is what
            // follows that prefix, e.g. "demo.png"; the query string is not part of the path.
            nume = std::string(u->path()).substr(std::string_view("/captura/").size());
        }
        std::string octeti;
        bool gasita = false;
        {
            std::lock_guard<std::mutex> l(mu);
            const auto it = imagini.find(nume);
            if (it != imagini.end()) {
                // The bytes are copied while mu is held, so AdaugaImagine may replace the entry
                // meanwhile.
                octeti = it->second;
                gasita = true;
            }
        }
        if (!gasita) {
            co_await raspundeHttp(flux, http::status::not_found, "text/plain; charset=utf-8",
                                  "nu există");
            co_return;
        }
        // The content type is image/png for every registered image.
        co_await raspundeHttp(flux, http::status::ok, "image/png", std::move(octeti));
    }

    template <class Flux>
    asio::awaitable<void> serveste(Flux flux);

    asio::awaitable<void> accepta() {
        for (;;) {
            error_code ec;
            tcp::socket sock = co_await acceptor.async_accept(asio::redirect_error(kCuEroare, ec));
            if (ec) {
                // Once Opreste closes the acceptor, the pending accept fails and the loop ends;
                // any other accept error just tries again.
                if (!acceptor.is_open()) co_return;
                continue;
            }
            // Disables Nagle's algorithm so small protocol messages go out at once; a failure here
            // is ignored.
            sock.set_option(tcp::no_delay(true), ec);
            if (tls) {
                // Each connection runs as its own detached coroutine on ioc, so the loop keeps
                // accepting while earlier connections are served.
                asio::co_spawn(ioc, servesteTls(std::move(sock)), asio::detached);
            } else {
                asio::co_spawn(ioc, serveste(std::move(sock)), asio::detached);
            }
        }
    }

    asio::awaitable<void> servesteTls(tcp::socket sock) {
        ssl::stream<tcp::socket> flux(std::move(sock), *tls);
        error_code ec;
        co_await flux.async_handshake(ssl::stream_base::server,
                                      asio::redirect_error(kCuEroare, ec));
        // A failed handshake drops the socket without any HTTP reply.
        if (ec) co_return;
        co_await serveste(std::move(flux));
    }
};

namespace {

// Serveste creates each instance with make_shared and awaits Ruleaza for the connection's
// lifetime; posted lambdas and scrieCoada hold shared_from_this, keeping it alive until they
// finish. The queue and flags are touched only on the stream's executor, which the single I/O
// thread runs, so they need no lock.
template <class Flux>
class ConexiuneWs final : public ConexiuneServer,
                          public std::enable_shared_from_this<ConexiuneWs<Flux>> {
  public:
    ConexiuneWs(Serviciu::Stare& s, Flux flux) : s_(s), ws_(std::move(flux)) {}

    asio::awaitable<void> Ruleaza(const http::request<http::empty_body>& cerere) {
        // All Beast timeouts are off (handshake, idle, keep-alive pings), so a quiet connection
        // stays open indefinitely.
        ws_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                       websocket::stream_base::none(), false});
        ws_.read_message_max(kLimitaServer);
        // One frame per message: a peer's size limit then applies at the frame header.
        ws_.auto_fragment(false);
        error_code ec;
        co_await ws_.async_accept(cerere, asio::redirect_error(kCuEroare, ec));
        if (ec) co_return;
        // Registered only after the handshake succeeds, so failed upgrades never count in
        // conectari.
        const uint64_t id = s_.inregistreaza(this->shared_from_this());
        std::string mesaj;
        for (;;) {
            // async_read appends a whole message to the buffer, so it is emptied before each read.
            mesaj.clear();
            auto tampon = asio::dynamic_buffer(mesaj);
            co_await ws_.async_read(tampon, asio::redirect_error(kCuEroare, ec));
            // Any read error, including the peer leaving or inchide closing the socket, ends the
            // loop and runs the cleanup below.
            if (ec) break;
            s_.primeste(id, mesaj);
        }
        // Set before scoate so Trimite calls already posted, or posted later, drop their text
        // instead of writing to a dead stream.
        inchisa_ = true;
        s_.scoate(id);
    }

    void Trimite(std::string text, bool binar) override {
        asio::post(ws_.get_executor(),
                   [self = this->shared_from_this(), t = std::move(text), binar]() mutable {
                       if (self->inchisa_) return;
                       self->coada_.emplace_back(std::move(t), binar);
                       // A Beast websocket stream allows only one pending write, so scrie_ ensures
                       // a single scrieCoada runs; new text just joins its queue.
                       if (self->scrie_) return;
                       self->scrie_ = true;
                       asio::co_spawn(self->ws_.get_executor(), self->scrieCoada(), asio::detached);
                   });
    }

    void Inchide() override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->inchide(); });
    }

    void InchideDupaTrimitere() override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
            // While a write run is active the close waits until that run ends, so messages queued
            // before it, and any added before the queue drains, are written first.
            if (self->scrie_) {
                self->inchideLaFinal_ = true;
            } else {
                self->inchide();
            }
        });
    }

  private:
    asio::awaitable<void> scrieCoada() {
        auto self = this->shared_from_this();
        // Messages added while a write is in flight are picked up by the same loop, in FIFO order;
        // a write error drops everything still queued.
        while (!coada_.empty()) {
            auto [text, binar] = std::move(coada_.front());
            coada_.pop_front();
            // The binary flag is set per message, so text and binary frames can alternate.
            ws_.binary(binar);
            error_code ec;
            co_await ws_.async_write(asio::buffer(text), asio::redirect_error(kCuEroare, ec));
            if (ec) {
                coada_.clear();
                break;
            }
        }
        scrie_ = false;
        // A deferred close runs here whether the queue drained or a write failed.
        if (inchideLaFinal_) inchide();
    }

    void inchide() {
        error_code ec;
        // Closes the TCP socket under the TLS and WebSocket layers without a close frame; the
        // pending read in Ruleaza then fails and its cleanup runs.
        beast::get_lowest_layer(ws_).close(ec);
    }

    Serviciu::Stare& s_;
    websocket::stream<Flux> ws_;
    std::deque<std::pair<std::string, bool>> coada_;
    bool scrie_ = false;
    bool inchisa_ = false;
    bool inchideLaFinal_ = false;
};

}  // namespace

template <class Flux>
asio::awaitable<void> Serviciu::Stare::serveste(Flux flux) {
    beast::flat_buffer tampon;
    // Only the header is read now; a route that needs the body, such as incarca, reads it later
    // through the same buffer and parser.
    http::request_parser<http::empty_body> antet;
    antet.body_limit(boost::none);
    error_code ec;
    co_await http::async_read_header(flux, tampon, antet, asio::redirect_error(kCuEroare, ec));
    if (ec) co_return;
    const auto& cerere = antet.get();
    const std::string tinta(cerere.target());
    // Routing uses the path without its query; captura still receives the full target.
    const std::string cale = tinta.substr(0, tinta.find('?'));
    if (websocket::is_upgrade(cerere)) {
        const std::string_view sufix = "/agent";
        // Any upgrade path ending in "/agent" is accepted, such as "/agent" or "/v1/agent"; other
        // upgrade paths get 404.
        if (cale.size() < sufix.size() ||
            cale.compare(cale.size() - sufix.size(), sufix.size(), sufix) != 0) {
            co_await raspundeHttp(flux, http::status::not_found, "text/plain; charset=utf-8",
                                  "nu există");
            co_return;
        }
        {
            std::lock_guard<std::mutex> l(mu);
            ultimaTinta = tinta;
        }
        auto c = std::make_shared<ConexiuneWs<Flux>>(*this, std::move(flux));
        co_await c->Ruleaza(cerere);
        co_return;
    }
    if (cerere.method() == http::verb::post && cale == "/incarca") {
        co_await incarca(flux, tampon, antet);
    } else if (cerere.method() == http::verb::get && cale.rfind("/captura/", 0) == 0) {
        co_await captura(flux, tinta);
    } else {
        co_await raspundeHttp(flux, http::status::not_found, "text/plain; charset=utf-8",
                              "nu există");
    }
    error_code ignorat;
    // After a plain HTTP reply the send side is shut down so the peer sees end of stream; the
    // WebSocket branch returns before this.
    beast::get_lowest_layer(flux).shutdown(tcp::socket::shutdown_send, ignorat);
}

Serviciu::Serviciu(OptiuniServiciu optiuni)
    : s_(std::make_unique<Stare>(*this, std::move(optiuni))) {}

Serviciu::~Serviciu() {
    // Returns at once if the service never started or was already stopped.
    Opreste();
}

// Steps run in order: session length, state file loaded before listening, TLS, bind, upload
// directory, then the I/O thread. A failing step returns its error with pornit still false, and
// TLS applies only when both a certificate and a key are given.
Eroare Serviciu::Porneste() {
    if (s_->pornit) return Eroare::cu("serviciul rulează deja");
    s_->nucleu.conturi().SeteazaDurata(s_->opt.durataSesiune);
    if (!s_->opt.fisierStare.empty()) {
        if (auto e = s_->nucleu.FolosesteFisierulDeStare(s_->opt.fisierStare)) return e;
    }
    error_code ec;
    if (!s_->opt.certificat.empty() && !s_->opt.cheie.empty()) {
        s_->tls.emplace(ssl::context::tls_server);
        s_->tls->use_certificate_chain_file(s_->opt.certificat, ec);
        if (!ec) s_->tls->use_private_key_file(s_->opt.cheie, ssl::context::pem, ec);
        if (ec) return Eroare::cu("certificatul sau cheia TLS: " + ec.message());
    }
    // gazda must be a literal IP address; make_address rejects host names such as "localhost".
    const auto ip = asio::ip::make_address(s_->opt.gazda, ec);
    if (ec) return Eroare::cu("adresă de ascultare nevalidă: " + s_->opt.gazda);
    const tcp::endpoint capat(ip, s_->opt.port);
    s_->acceptor.open(capat.protocol(), ec);
    if (!ec) s_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s_->acceptor.bind(capat, ec);
    if (!ec) s_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return Eroare::cu("nu pot asculta pe " + s_->opt.gazda + ":" +
                          std::to_string(s_->opt.port) + ": " + ec.message());
    // Reads the bound port back, so port 0 becomes the port the system chose, as seen by Port and
    // Adresa.
    s_->port = s_->acceptor.local_endpoint().port();
    s_->dosarIncarcari = s_->opt.dosarIncarcari;
    if (s_->dosarIncarcari.empty()) {
        s_->dosarIncarcari =
            (fs::temp_directory_path() / ("velmora-incarcari-" + HexAleator(6))).string();
    }
    std::error_code fec;
    fs::create_directories(s_->dosarIncarcari, fec);
    s_->nucleu.SeteazaAdresa(s_->adresa());
    s_->lucru.emplace(asio::make_work_guard(s_->ioc));
    asio::co_spawn(s_->ioc, s_->accepta(), asio::detached);
    // This single thread runs every coroutine and stream handler on ioc.
    s_->firIo = std::thread([s = s_.get()] { s->ioc.run(); });
    s_->pornit = true;
    return {};
}

void Serviciu::Opreste() {
    if (!s_->pornit) return;
    s_->pornit = false;
    // The acceptor is closed on the I/O thread, where accepta uses it, which ends the accept loop.
    asio::post(s_->ioc, [s = s_.get()] {
        error_code ec;
        s->acceptor.close(ec);
    });
    std::map<std::string, std::shared_ptr<Coada1<Sau<Rezultat>>>> asteptari;
    {
        std::lock_guard<std::mutex> l(s_->mu);
        s_->oprit = true;
        // Setting oprit and taking the pending waits in one critical section means no new wait can
        // register afterwards; each waiting thread then receives the "serviciul s-a oprit" error.
        asteptari.swap(s_->asteptari);
    }
    Sau<Rezultat> oprit;
    oprit.eroare = Eroare::cu("serviciul s-a oprit");
    for (auto& [id, coada] : asteptari) coada->Pune(oprit);
    // The turns end first and tell their users so; each connection closes once that news is
    // written, so a client sees its turn end rather than a turn that never finishes.
    s_->nucleu.Opreste();
    std::vector<std::shared_ptr<ConexiuneServer>> toate;
    {
        std::lock_guard<std::mutex> l(s_->mu);
        for (auto& [id, c] : s_->conexiuni) toate.push_back(c);
    }
    for (auto& c : toate) c->InchideDupaTrimitere();
    {
        std::unique_lock<std::mutex> l(s_->mu);
        // Waits at most 2 seconds for the clients to go, returning early once conexiuni is empty.
        s_->cvConectari.wait_for(l, std::chrono::seconds(2), [&] { return s_->conexiuni.empty(); });
    }
    // Any connection still open after the wait is closed without waiting for its queue.
    InchideConexiunile();
    // Workers are joined while ioc still runs, so replies and timers they post are still
    // processed; only then is the work guard dropped and the I/O thread stopped.
    s_->lucratori.join();
    s_->lucru.reset();
    s_->ioc.stop();
    if (s_->firIo.joinable()) s_->firIo.join();
}

uint16_t Serviciu::Port() const {
    return s_->port;
}
std::string Serviciu::Adresa() const {
    return s_->adresa();
}
std::string Serviciu::DosarIncarcari() const {
    return s_->dosarIncarcari;
}

void Serviciu::IntarzieRaspunsul(const std::string& metoda, std::chrono::milliseconds intarziere) {
    std::lock_guard<std::mutex> l(s_->mu);
    // A zero or negative delay makes executa send at once, so it acts as no delay.
    s_->intarzieri[metoda] = intarziere;
}

void Serviciu::IgnoraRaspunsul(const std::string& metoda, bool ignora) {
    std::lock_guard<std::mutex> l(s_->mu);
    if (ignora) {
        s_->ignorate.insert(metoda);
    } else {
        s_->ignorate.erase(metoda);
    }
}

void Serviciu::InchideConexiunile() {
    std::vector<std::shared_ptr<ConexiuneServer>> toate;
    {
        std::lock_guard<std::mutex> l(s_->mu);
        for (auto& [id, c] : s_->conexiuni) toate.push_back(c);
    }
    for (auto& c : toate) c->Inchide();
}

// Returns how many connections the text was queued to, not how many received it; each connection
// gets its own copy.
size_t Serviciu::TrimiteTextTuturor(std::string text, bool binar) {
    std::vector<std::shared_ptr<ConexiuneServer>> toate;
    {
        std::lock_guard<std::mutex> l(s_->mu);
        for (auto& [id, c] : s_->conexiuni) toate.push_back(c);
    }
    for (auto& c : toate) c->Trimite(text, binar);
    return toate.size();
}

size_t Serviciu::TrimiteTuturor(const Plic& plic) {
    return TrimiteTextTuturor(ScriePlic(plic));
}

std::vector<Plic> Serviciu::Primite() const {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->primite;
}

void Serviciu::GolestePrimite() {
    std::lock_guard<std::mutex> l(s_->mu);
    s_->primite.clear();
}

void Serviciu::InregistreazaMetoda(const std::string& nume, MetodaServer metoda) {
    s_->nucleu.InregistreazaMetoda(nume, std::move(metoda));
}

void Serviciu::AdaugaImagine(const std::string& nume, std::string octeti) {
    std::lock_guard<std::mutex> l(s_->mu);
    s_->imagini[nume] = std::move(octeti);
}

size_t Serviciu::Conectari() const {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->conectari;
}

size_t Serviciu::ConexiuniDeschise() const {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->conexiuni.size();
}

// conectari counts every connection since start, so n is a running total, not the number open now.
bool Serviciu::AsteaptaConectari(size_t n, std::chrono::milliseconds termen) const {
    std::unique_lock<std::mutex> l(s_->mu);
    return s_->cvConectari.wait_for(l, termen, [&] { return s_->conectari >= n; });
}

std::string Serviciu::UltimaTinta() const {
    std::lock_guard<std::mutex> l(s_->mu);
    return s_->ultimaTinta;
}

Eroare Serviciu::TrimiteLa(uint64_t conexiune, const Plic& plic) {
    auto c = s_->conexiunea(conexiune);
    // Success only means the connection was still registered; the send itself happens later on the
    // I/O thread.
    if (!c) return Eroare::cu("conexiunea s-a închis");
    c->Trimite(ScriePlic(plic), false);
    return {};
}

void Serviciu::TrimiteUtilizatorului(const std::string& utilizator, const Plic& plic) {
    // Each connection's error from TrimiteLa is ignored, so connections that closed meanwhile are
    // skipped.
    for (const uint64_t id : s_->nucleu.ConexiunileLui(utilizator)) TrimiteLa(id, plic);
}

// Registers the wait before sending, so a result arriving immediately is never missed, then blocks
// the calling thread until the result, the deadline or Opreste.
Sau<Rezultat> Serviciu::CereUnealtaClientului(uint64_t conexiune, const CereUnealta& cerere,
                                              std::chrono::milliseconds termen) {
    const std::string id = HexAleator(16);
    auto coada = std::make_shared<Coada1<Sau<Rezultat>>>();
    {
        std::lock_guard<std::mutex> l(s_->mu);
        if (s_->oprit) return {{}, Eroare::cu("serviciul s-a oprit")};
        s_->asteptari[id] = coada;
    }
    const auto scoate = [&] {
        std::lock_guard<std::mutex> l(s_->mu);
        s_->asteptari.erase(id);
    };
    if (Eroare e = TrimiteLa(conexiune,
                             Plic{std::string(kCereUnealta), id, ScrieCereUnealta(cerere), {}})) {
        scoate();
        return {{}, e};
    }
    auto r = coada->Ia(termen);
    // When Ia returns nothing within termen, the entry is removed, so a result arriving later is
    // dropped by primeste.
    if (!r) {
        scoate();
        return {{}, Eroare::cu("clientul nu a răspuns la unealta " + cerere.Unealta)};
    }
    return std::move(*r);
}

}  // namespace velmora
