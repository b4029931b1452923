// A file that appears under its name only when it is complete. It is created, exclusively, as
// a temporary beside its final name before the work that fills it starts, so that a name that
// cannot be written is refused up front; the finished text is then renamed into place. A run
// that fails, or is interrupted by a signal, leaves no half file behind; a temporary that a
// killed run left beside the same name is removed by the next one.
#pragma once

#include <string>

namespace veskctl {

class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary beside path; ownerOnly makes it readable and writable by its owner
  // alone (POSIX mode 0600), else the usual mode under the umask. False with a one-line reason.
  bool Create(const std::string& path, bool ownerOnly, std::string* error);
  // Writes text to the temporary and renames it to the final name, replacing a file of that
  // name. False with a one-line reason; the temporary is gone either way.
  bool Commit(const std::string& text, std::string* error);
  // Commit in two steps: the text on disk in the temporary, then the rename, so that what
  // can fail is known before the run's last output is written. False with a one-line
  // reason; the temporary is gone then.
  bool Write(const std::string& text, std::string* error);
  bool Place(std::string* error);
  // Removes the temporary, if any.
  void Discard();

  const std::string& temporaryPath() const { return temporary_; }

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace veskctl
