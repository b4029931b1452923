// What the process writes to standard output while one of these lives: the device client's
// verbose diagnostics go there, and the tool shows them in its own output instead.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace veskctl {

class CollectedOutput {
 public:
  CollectedOutput();
  ~CollectedOutput();
  CollectedOutput(const CollectedOutput&) = delete;
  CollectedOutput& operator=(const CollectedOutput&) = delete;

  // Ends the collection and gives its lines, without their line ends. When standard output
  // could not be redirected, nothing was collected and the lines went to it as written.
  std::vector<std::string> Lines();

 private:
  void Restore();
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace veskctl
