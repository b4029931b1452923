// veskctl help's own options.
#pragma once

#include <string>

namespace veskctl {

struct HelpOptions {
  std::string topic;
};

}  // namespace veskctl
