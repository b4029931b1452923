#include "tools/veskctl/collected_output.h"

#if defined(_WIN32)
#include <io.h>
#define VESKCTL_DUP _dup
#define VESKCTL_DUP2 _dup2
#define VESKCTL_CLOSE _close
#define VESKCTL_FILENO _fileno
#else
#include <unistd.h>
#define VESKCTL_DUP dup
#define VESKCTL_DUP2 dup2
#define VESKCTL_CLOSE close
#define VESKCTL_FILENO fileno
#endif

namespace veskctl {

CollectedOutput::CollectedOutput() {
  // What the tool wrote so far belongs to the real standard output.
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  saved_ = VESKCTL_DUP(VESKCTL_FILENO(stdout));
  if (saved_ < 0 || VESKCTL_DUP2(VESKCTL_FILENO(file_), VESKCTL_FILENO(stdout)) < 0) {
    if (saved_ >= 0) VESKCTL_CLOSE(saved_);
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

CollectedOutput::~CollectedOutput() {
  Restore();
  if (file_ != nullptr) std::fclose(file_);
}

void CollectedOutput::Restore() {
  if (saved_ < 0) return;
  std::fflush(stdout);
  VESKCTL_DUP2(saved_, VESKCTL_FILENO(stdout));
  VESKCTL_CLOSE(saved_);
  saved_ = -1;
}

std::vector<std::string> CollectedOutput::Lines() {
  Restore();
  std::vector<std::string> lines;
  if (file_ == nullptr) return lines;
  std::rewind(file_);
  std::string line;
  for (int ch = std::fgetc(file_); ch != EOF; ch = std::fgetc(file_)) {
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(ch);
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(file_);
  file_ = nullptr;
  return lines;
}

}  // namespace veskctl
