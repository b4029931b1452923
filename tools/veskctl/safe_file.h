// The one way veskctl writes a file (a capture, or any other file it is asked to write). A
// file it writes is a regular file or nothing. CheckTarget looks at the name before any work
// is done: a missing name or a regular file is accepted; anything else is refused with a
// one-line reason, which the caller reports as a usage error (exit 2): a directory, a device
// node, a FIFO, a socket, a symbolic link (never followed: name the file itself), an empty
// name, and on Windows a reserved device name (NUL, CON, COM1, ... with or without an extension
// or folder) or a path into the device namespace. SafeFile::Create runs the same check, then
// creates the temporary beside the target: exclusively, never through a link, owner-only when
// asked, under a name no longer than the file system takes for the target's own name (the
// target's name with ".<pid>-<n>.tmp", its front cut short when it would not fit). Write puts
// the whole text in the temporary and syncs it; Place checks the target again and renames the
// temporary over it (rename and a sync of the folder on Linux, MoveFileEx with write-through
// on Windows); Commit is the two. Until Place succeeds the target is untouched; Discard, the
// destructor and a fatal signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) remove the temporary, and
// a temporary that a killed run left beside the same target is removed by the next Create.
#pragma once

#include <string>

namespace veskctl {

// Whether path may be written as a file: true when it is missing or a regular file; false
// with the reason (without the path) otherwise. Errors that only creating can tell (a missing
// folder, no permission) are left to Create.
bool CheckTarget(const std::string& path, std::string* reason);

// path as messages show it: control characters as \n, \t or \xNN, so that a name stays on
// its one line.
std::string ShownPath(const std::string& path);

class SafeFile {
 public:
  enum class Created {
    kOk,
    kRefused,  // the target is not a file to write (CheckTarget): a usage error
    kFailed,   // the temporary could not be created (no folder, no permission, no room)
  };

  SafeFile() = default;
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Checks path and creates its temporary; ownerOnly makes it readable and writable by its
  // owner alone (POSIX mode 0600), else the usual mode under the umask (on Windows the file
  // takes its folder's permissions). Anything but kOk comes with a one-line reason that
  // names the file, and leaves nothing behind.
  Created Create(const std::string& path, bool ownerOnly, std::string* error);
  // The whole text into the temporary, synced and closed. False with a reason; the temporary
  // is gone then.
  bool Write(const std::string& text, std::string* error);
  // Renames the written temporary over the target, which is checked once more first. False
  // with a reason; the temporary is gone then and the target as it was.
  bool Place(std::string* error);
  bool Commit(const std::string& text, std::string* error) {
    return Write(text, error) && Place(error);
  }
  // Removes the temporary, if any; the target stays as it was.
  void Discard();

  bool created() const { return !temporary_.empty(); }
  // The temporary's path (empty when there is none).
  std::string temporaryPath() const;

 private:
  std::string path_;       // the target as given
  std::string folder_;     // its folder, "" for the current one
  std::string name_;       // its last component
  std::string temporary_;  // the temporary's name in folder_
  int fd_ = -1;
  int folderFd_ = -1;  // POSIX: the folder, opened once, so no name is looked up twice
  int guard_ = -1;     // its slot among the temporaries a fatal signal removes
};

}  // namespace veskctl
