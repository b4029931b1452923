// Messages that must stay one line whatever text of the user's they quote: a key of a
// profile, a file name.
#pragma once

#include <string>

namespace vesk::sim {

// The text with every control character (below 0x20, and 0x7F) written as <U+XXXX>, the way
// the JSON parser's own messages write them.
std::string OneLineText(const std::string& text);

}  // namespace vesk::sim
