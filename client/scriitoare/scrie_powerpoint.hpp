#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Writes a PowerPoint presentation from the tool's raw JSON argument; the result is a message
// for the agent.
std::string ScriePowerPoint(const std::string& cale, std::string_view argumente);

// One shape: its id and name, the placeholder element of p:nvPr, a frame (written only when
// `cx` > 0) and the paragraphs of its text body.
std::string formaPpt(int id, std::string_view numeForma, std::string_view substituent, long x,
                     long y, long cx, long cy, std::string_view paragrafe);

// One paragraph of inline-marked text at `nivel` (0 is the first level); `faraBulina` sets it
// flush with no bullet.
std::string paragrafPpt(std::string_view text, int nivel, bool faraBulina);

}  // namespace velmora
