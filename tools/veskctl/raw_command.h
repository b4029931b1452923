// veskctl raw's own options.
#pragma once

#include <string>

namespace veskctl {

struct RawOptions {
  std::string hex;
  bool yes = false;
};

}  // namespace veskctl
