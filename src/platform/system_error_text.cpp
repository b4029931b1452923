// Apart from win32_api.cpp: it calls the platform's instance, which a program that only
// names calls (the simulator's tools) does not link.
#include <algorithm>

#include "platform/win32_api.h"

namespace vesk::win32 {
namespace {

constexpr DWORD kSystemTextUnits = 2048;

// FormatMessageW fills it with UTF-16 units, which are then narrowed in place to one byte
// each (unit i goes to byte i, which lies at or before the units still to be read).
WCHAR gSystemText[kSystemTextUnits];

}  // namespace

const char* SystemErrorText(int32_t code) {
  const DWORD written = Api().FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), gSystemText, kSystemTextUnits, nullptr);
  const DWORD length = std::min<DWORD>(written, kSystemTextUnits - 1);
  char* const text = reinterpret_cast<char*>(gSystemText);
  for (DWORD i = 0; i < length; ++i) {
    const auto unit = static_cast<uint32_t>(gSystemText[i]);
    // Texts are bytes without character-set conversion; a unit no byte can hold shows as '?'.
    text[i] = unit <= 0xFF ? static_cast<char>(unit) : '?';
  }
  text[length] = '\0';
  return text;
}

}  // namespace vesk::win32
