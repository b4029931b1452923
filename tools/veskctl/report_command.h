// veskctl report's own options.
#pragma once

#include <string>
#include <vector>

namespace veskctl {

struct ReportOptions {
  std::vector<std::string> only;
  std::vector<std::string> skip;
  bool keepGoing = false;
};

}  // namespace veskctl
