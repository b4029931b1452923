#include "tools/veskctl/pending_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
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

// The process id in a name of the temporary pattern "BASE.<pid>-<n>.tmp"; 0 for any other.
int TemporaryOwner(const std::string& name, const std::string& base) {
  const std::string suffix = ".tmp";
  if (name.size() <= base.size() + 1 + suffix.size() || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const std::string middle =
      name.substr(base.size() + 1, name.size() - base.size() - 1 - suffix.size());
  const size_t dash = middle.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == middle.size() || dash > 9) return 0;
  int pid = 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    const char ch = middle[i];
    if (i == dash) continue;
    if (ch < '0' || ch > '9') return 0;
    if (i < dash) pid = pid * 10 + (ch - '0');
  }
  return pid;
}

#if defined(_WIN32)
bool ProcessAlive(int pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process that cannot be looked at may still run: its file is not ours to remove.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return alive;
}

template <typename Visit>
void ForEachName(const std::string& folder, Visit visit) {
  WIN32_FIND_DATAA found;
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  HANDLE search = FindFirstFileA((folder + (separated ? "*" : "\\*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    visit(std::string(found.cFileName));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
#else
bool ProcessAlive(int pid) {
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

template <typename Visit>
void ForEachName(const std::string& folder, Visit visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) visit(std::string(entry->d_name));
  closedir(dir);
}
#endif

// Temporaries of this file's pattern whose process is gone: what a SIGKILL left behind.
void RemoveOrphans(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return;
  std::vector<std::string> orphans;
  ForEachName(folder, [&](const std::string& name) {
    const int pid = TemporaryOwner(name, base);
    if (pid > 0 && pid != ProcessId() && !ProcessAlive(pid)) orphans.push_back(name);
  });
  for (const std::string& name : orphans) {
    std::remove((slash == std::string::npos ? name : folder + name).c_str());
  }
}

}  // namespace

PendingFile::~PendingFile() {
  Discard();
}

bool PendingFile::Create(const std::string& path, bool ownerOnly, std::string* error) {
  Discard();
  path_ = path;
  RemoveOrphans(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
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
  return Write(text, error) && Place(error);
}

bool PendingFile::Write(const std::string& text, std::string* error) {
  if (fd_ < 0) {
    *error = path_ + ": not created";
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const auto written = WriteSome(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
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
  const bool closed = CloseFile(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    *error = path_ + ": cannot be written: " + std::strerror(errno);
    Discard();
    return false;
  }
  return true;
}

bool PendingFile::Place(std::string* error) {
  if (temporary_.empty() || fd_ >= 0) {
    *error = path_ + ": not written";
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
