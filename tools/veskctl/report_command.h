// veskctl report's own options.
#pragma once

#include <string>
#include <vector>

namespace veskctl {

struct ReportOptions {
  std::vector<std::string> only;
  std::vector<std::string> skip;
  bool keepGoing = false;
  std::string outputFile;  // -o prometheus: the metrics replace this file whole
};

}  // namespace veskctl
