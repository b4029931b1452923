#include "win32_api.h"

namespace vesk::win32 {
namespace {

Win32Api* gOverride = nullptr;

}  // namespace

Win32Api& Api() {
  return gOverride != nullptr ? *gOverride : PlatformApi();
}

Win32Api* SetApiOverride(Win32Api* api) {
  Win32Api* const previous = gOverride;
  gOverride = api;
  return previous;
}

}  // namespace vesk::win32
