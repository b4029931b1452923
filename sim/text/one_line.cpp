/*
 * Walks UTF-8 text byte by byte, replacing what could break a line with a visible code and copying
 * the rest unchanged.
 */
#include "sim/text/one_line.h"

#include "sim/text/hex.h"

namespace vesk::sim {

std::string OneLineText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    uint32_t code = byte;
    size_t width = 1;
    // Some readers also end a line at U+0085 (C2 85), U+2028 and U+2029 (E2 80 A8/A9).
    const auto next = [&](size_t k) {
      // Past the end this yields 0, which matches no sequence, so a truncated one is copied as it
      // is.
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      code = next(1);
      width = 2;
    } else if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
      // E2 80 A8 gives 0x2000 + 0x28, written as <U+2028>.
      code = 0x2000u + (next(2) - 0x80u);
      width = 3;
    } else if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(text[i]);
      continue;
    }
    out += "<U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += HexDigit(code >> shift, true);
    out += '>';
    // The loop's own step covers the remaining byte.
    i += width - 1;
  }
  return out;
}

}  // namespace vesk::sim
