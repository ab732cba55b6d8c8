#pragma once
// The two HTTP exchanges beside the WebSocket link: uploading a file to "/incarca" and
// fetching an image under "/captura/" as a data URL.
#include <string>
#include <string_view>
#include <vector>

#include "client/baza/timpi.hpp"

namespace velmora {

// Uploads the file at `extinde(cale)` to `adresaBaza` + "/incarca" with the sign-in token.
// Returns the server-side path, or a text that begins with "eroare: ".
std::string TrimiteFisierLa(const std::string& cale, const std::string& adresaBaza,
                            const std::string& jeton, const Timpi& timpi = {});

// Fetches an image under "/captura/" from one of `acceptate` (scheme, host and port must be
// those of an accepted address). Returns a data URL, or "" when refused or failed; every
// refusal comes before any request.
std::string ImagineDeLa(std::string_view adresa, const std::vector<std::string>& acceptate,
                        const Timpi& timpi = {});

// A URL query component: letters, digits and "-_.~" stay, a space becomes "+", every other
// byte "%XX".
std::string EscapeazaInterogare(std::string_view text);

}  // namespace velmora
