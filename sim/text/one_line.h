// Messages that must stay one line whatever text of the user's they quote: a key of a
// profile, a file name.
#pragma once

#include <string>

namespace vesk::sim {

// The text with every control character (below 0x20, 0x7F, and U+0080 to U+009F) and the
// line and paragraph separators U+2028 and U+2029 written as <U+XXXX>, the way the JSON
// parser's own messages write control characters.
std::string OneLineText(const std::string& text);

}  // namespace vesk::sim
