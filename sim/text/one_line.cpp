#include "sim/text/one_line.h"

#include "sim/text/hex.h"

namespace vesk::sim {

std::string OneLineText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(c);
      continue;
    }
    out += "<U+00";
    out += HexDigit(byte >> 4, true);
    out += HexDigit(byte, true);
    out += '>';
  }
  return out;
}

}  // namespace vesk::sim
