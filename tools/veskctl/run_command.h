// veskctl run's own options.
#pragma once

#include <string>
#include <vector>

namespace veskctl {

struct RunOptions {
  std::vector<std::string> targets;
  std::string param;
  bool yes = false;
};

}  // namespace veskctl
