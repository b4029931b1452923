/*
 * Puts a text in place in two steps: Create opens a temporary, and Commit writes, syncs, closes
 * and renames it. The helpers at the top give Windows and POSIX calls one shape, so the methods
 * read the same on both. The guarded path and its flag are process-wide, and on POSIX a signal
 * handler reads them. Failed commits, a repeated Create and the destructor go through Discard,
 * while a successful Commit just forgets the temporary's name.
 */
#include "tools/veskctl/pending_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace veskctl {

namespace {

#if defined(_WIN32)
int OpenExclusive(const char* path, bool) {
  // Windows has no mode bits to narrow: the file takes the folder's permissions.
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// _write takes an unsigned count and returns an int, so a call is capped at 0x40000000 bytes; the
// loop in Commit sends the rest.
int WriteSome(int fd, const char* data, size_t size) {
  const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
  return _write(fd, data, chunk);
}
int CloseFile(int fd) {
  return _close(fd);
}
int SyncFile(int fd) {
  return _commit(fd);
}
bool RenameOver(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
int ProcessId() {
  return _getpid();
}
std::string RenameError() {
  return "system error " + std::to_string(GetLastError());
}
#else
int OpenExclusive(const char* path, bool ownerOnly) {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
}
ssize_t WriteSome(int fd, const char* data, size_t size) {
  return write(fd, data, size);
}
int CloseFile(int fd) {
  return close(fd);
}
int SyncFile(int fd) {
  return fsync(fd);
}
bool RenameOver(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}
int ProcessId() {
  return static_cast<int>(getpid());
}
std::string RenameError() {
  return std::strerror(errno);
}
#endif

// The one temporary of the process that a fatal signal must not leave behind; a fixed buffer,
// since the handler may only call what is safe in a signal handler.
char gTemporary[4096];
volatile std::sig_atomic_t gHasTemporary = 0;

#if !defined(_WIN32)
const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Default action and a second raise let the parent see a death by this signal, not a normal exit.
extern "C" void RemoveTemporaryAndDie(int signal) {
  if (gHasTemporary) unlink(gTemporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

// A path that does not fit the buffer goes unguarded; Discard still removes that file.
void Guard(const std::string& path) {
  if (path.size() >= sizeof gTemporary) return;
  std::memcpy(gTemporary, path.c_str(), path.size() + 1);
  // Raised after the copy, because the handler unlinks whatever the buffer holds once this is set.
  gHasTemporary = 1;
#if !defined(_WIN32)
  for (int s : kFatalSignals) {
    // A signal the caller chose to ignore stays ignored.
    if (std::signal(s, RemoveTemporaryAndDie) == SIG_IGN) std::signal(s, SIG_IGN);
  }
#endif
}

// The handlers stay installed; with the flag down they only end the process.
void Unguard() {
  gHasTemporary = 0;
}

}  // namespace

PendingFile::~PendingFile() {
  Discard();
}

bool PendingFile::Create(const std::string& path, bool ownerOnly, std::string* error) {
  Discard();
  path_ = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For path "a.txt" in process 42 the first try is "a.txt.42-0.tmp"; a name already taken moves
    // on to "-1".
    const std::string candidate =
        path + "." + std::to_string(ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = OpenExclusive(candidate.c_str(), ownerOnly);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = candidate;
      Guard(temporary_);
      return true;
    }
    if (errno != EEXIST) {
      *error = path + ": cannot be created: " + std::strerror(errno);
      return false;
    }
  }
  *error = path + ": cannot be created: too many temporaries of this process beside it";
  return false;
}

bool PendingFile::Commit(const std::string& text, std::string* error) {
  // Each Create allows one Commit: past the write loop or a failure fd_ is -1 again.
  if (fd_ < 0) {
    *error = path_ + ": not created";
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const auto written = WriteSome(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise the loop could spin without progress.
    if (written <= 0) {
      *error = path_ + ": cannot be written: " + std::strerror(errno);
      Discard();
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // On disk before the rename, so that a crash leaves the old file or the whole new one.
  const bool synced = SyncFile(fd_) == 0;
  // Closed even when the sync failed, and fd_ is reset so that Discard does not close it twice.
  const bool closed = CloseFile(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    *error = path_ + ": cannot be written: " + std::strerror(errno);
    Discard();
    return false;
  }
  if (!RenameOver(temporary_.c_str(), path_.c_str())) {
    *error = path_ + ": cannot be put in place: " + RenameError();
    Discard();
    return false;
  }
  Unguard();
  temporary_.clear();
  return true;
}

// An fd_ of -1 and an empty temporary_ mean nothing is left to do, so repeated calls are harmless.
void PendingFile::Discard() {
  if (fd_ >= 0) {
    CloseFile(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    Unguard();
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace veskctl
