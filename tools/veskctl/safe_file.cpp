#include "tools/veskctl/safe_file.h"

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

const char kTemporaryEnd[] = ".tmp";

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

#if !defined(_WIN32)
// ---- The temporaries a fatal signal must not leave behind ----
// Fixed slots, since the handler may only call what is safe in a signal handler.

struct GuardSlot {
  volatile std::sig_atomic_t used;
  int folderFd;
  char name[256];
};
GuardSlot gGuards[4];

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveTemporariesAndDie(int signal) {
  for (GuardSlot& slot : gGuards) {
    if (slot.used) unlinkat(slot.folderFd, slot.name, 0);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int Guard(int folderFd, const std::string& name) {
  if (name.size() >= sizeof gGuards[0].name) return -1;
  for (int i = 0; i < static_cast<int>(sizeof gGuards / sizeof gGuards[0]); ++i) {
    GuardSlot& slot = gGuards[i];
    if (slot.used) continue;
    slot.folderFd = folderFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.used = 1;
    for (int s : kFatalSignals) {
      // A signal the caller chose to ignore stays ignored.
      if (std::signal(s, RemoveTemporariesAndDie) == SIG_IGN) std::signal(s, SIG_IGN);
    }
    return i;
  }
  return -1;
}

void Unguard(int* slot) {
  if (*slot >= 0) gGuards[*slot].used = 0;
  *slot = -1;
}
#endif

// ---- Names ----

// The longest name the folder takes for one entry.
size_t NameLimit(int folderFd) {
#if defined(_WIN32)
  (void)folderFd;
  return 255;
#else
  const long limit = fpathconf(folderFd, _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 255;
#endif
}

// The temporary's name: "NAME.<pid>-<n>.tmp", with the front of NAME cut to make the whole fit
// within limit; empty when even the end does not fit.
std::string TemporaryName(const std::string& name, size_t limit, int pid, int attempt) {
  const std::string end = "." + std::to_string(pid) + "-" + std::to_string(attempt) + kTemporaryEnd;
  if (end.size() >= limit) return "";
  const size_t room = limit - end.size();
  return (name.size() <= room ? name : name.substr(0, room)) + end;
}

// The process id in a temporary's name made for the target name under limit; 0 for any other
// name. A cut-short name counts only at the full length it was cut to.
int TemporaryOwner(const std::string& entry, const std::string& name, size_t limit) {
  const size_t endSize = sizeof kTemporaryEnd - 1;
  if (entry.size() <= endSize ||
      entry.compare(entry.size() - endSize, endSize, kTemporaryEnd) != 0) {
    return 0;
  }
  size_t i = entry.size() - endSize;
  size_t digits = 0;
  while (i > 0 && entry[i - 1] >= '0' && entry[i - 1] <= '9') --i, ++digits;
  if (digits == 0 || i == 0 || entry[i - 1] != '-') return 0;
  const size_t dash = --i;
  digits = 0;
  while (i > 0 && entry[i - 1] >= '0' && entry[i - 1] <= '9') --i, ++digits;
  if (digits == 0 || digits > 9 || i == 0 || entry[i - 1] != '.') return 0;
  const size_t dot = i - 1;
  const std::string front = entry.substr(0, dot);
  const bool whole = front == name;
  const bool cut = front.size() < name.size() && name.compare(0, front.size(), front) == 0 &&
                   entry.size() == limit;
  if (!whole && !cut) return 0;
  int pid = 0;
  for (size_t k = dot + 1; k < dash; ++k) pid = pid * 10 + (entry[k] - '0');
  return pid;
}

std::string SystemError() {
#if defined(_WIN32)
  return "system error " + std::to_string(GetLastError());
#else
  return std::strerror(errno);
#endif
}

#if defined(_WIN32)

bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// A name that Windows takes for a device wherever it stands: CON, NUL, COM1, ... also with
// an extension ("nul.json") or with trailing blanks and dots.
bool ReservedName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
    if (EqualNoCase(stem, reserved)) return true;
  }
  if (stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9') {
    const std::string front = stem.substr(0, 3);
    if (EqualNoCase(front, "COM") || EqualNoCase(front, "LPT")) return true;
  }
  return false;
}

bool DeviceNamespace(const std::string& path) {
  if (path.size() < 4 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || !IsSeparator(path[3]))
    return false;
  if (path[2] == '.') return true;
  // \\?\C:\... is a plain long path; \\?\ before anything else reaches devices too.
  return path[2] == '?' && !(path.size() >= 6 && path[5] == ':');
}

bool CheckExisting(const std::string& path, std::string* reason) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // missing, or for Create to say
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *reason = "is a directory";
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    *reason = "is a symbolic link or junction (name the file itself)";
    return false;
  }
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (type != FILE_TYPE_DISK) {
    *reason = "names a device, not a file";
    return false;
  }
  return true;
}

#else

bool CheckExisting(int folderFd, const std::string& name, const std::string& path,
                   std::string* reason) {
  struct stat st {};
  const int rc = folderFd >= 0 ? fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW)
                               : lstat(path.c_str(), &st);
  if (rc != 0) return true;  // missing, or for Create to say
  if (S_ISREG(st.st_mode)) return true;
  if (S_ISLNK(st.st_mode)) {
    *reason = "is a symbolic link (name the file itself)";
  } else if (S_ISDIR(st.st_mode)) {
    *reason = "is a directory";
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    *reason = "is a device";
  } else if (S_ISFIFO(st.st_mode)) {
    *reason = "is a FIFO";
  } else if (S_ISSOCK(st.st_mode)) {
    *reason = "is a socket";
  } else {
    *reason = "is not a regular file";
  }
  return false;
}

#endif

void Split(const std::string& path, std::string* folder, std::string* name) {
  size_t slash = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) slash = i;
  }
#if defined(_WIN32)
  // "C:x.json" lies in C:'s current folder.
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
#endif
  *folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CheckName(const std::string& path, const std::string& name, std::string* reason) {
  if (path.empty()) {
    *reason = "is empty";
    return false;
  }
  if (name.empty() || name == "." || name == "..") {
    *reason = "names a folder, not a file";
    return false;
  }
#if defined(_WIN32)
  if (DeviceNamespace(path)) {
    *reason = "names a device, not a file";
    return false;
  }
  if (ReservedName(name)) {
    *reason = "is a name Windows keeps for a device";
    return false;
  }
  if (name.find(':') != std::string::npos) {
    *reason = "names a stream of a file, not a file";
    return false;
  }
#endif
  return true;
}

}  // namespace

std::string ShownPath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      const char* digits = "0123456789abcdef";
      out += std::string("\\x") + digits[u >> 4] + digits[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool CheckTarget(const std::string& path, std::string* reason) {
  std::string folder, name;
  Split(path, &folder, &name);
  if (!CheckName(path, name, reason)) return false;
#if defined(_WIN32)
  return CheckExisting(path, reason);
#else
  return CheckExisting(-1, name, path, reason);
#endif
}

SafeFile::~SafeFile() {
  Discard();
#if !defined(_WIN32)
  if (folderFd_ >= 0) close(folderFd_);
#endif
}

std::string SafeFile::temporaryPath() const {
  return temporary_.empty() ? "" : folder_ + temporary_;
}

#if defined(_WIN32)

namespace {

int OpenExclusive(const std::string& path) {
  // Windows has no mode bits to narrow: the file takes the folder's permissions. CREATE_NEW,
  // which _O_EXCL asks for, never opens through a link.
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

bool ProcessAlive(int pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process that cannot be looked at may still run: its file is not ours to remove.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return alive;
}

// The longest temporary name that keeps the whole path within MAX_PATH, where the target's
// own path fits.
size_t WindowsNameLimit(const std::string& folder) {
  char full[MAX_PATH * 2];
  const std::string probe = (folder.empty() ? std::string(".\\") : folder) + "x";
  const DWORD length = GetFullPathNameA(probe.c_str(), sizeof full, full, nullptr);
  const size_t folderLength = length == 0 || length >= sizeof full ? folder.size() : length - 1;
  const size_t pathRoom = MAX_PATH - 1 > folderLength ? MAX_PATH - 1 - folderLength : 0;
  return pathRoom < NameLimit(-1) ? pathRoom : NameLimit(-1);
}

}  // namespace

SafeFile::Created SafeFile::Create(const std::string& path, bool ownerOnly, std::string* error) {
  (void)ownerOnly;
  Discard();
  path_ = path;
  Split(path, &folder_, &name_);
  std::string reason;
  if (!CheckTarget(path, &reason)) {
    *error = ShownPath(path) + ": " + reason;
    return Created::kRefused;
  }
  const size_t limit = WindowsNameLimit(folder_);
  const std::string pattern = (folder_.empty() ? std::string(".\\") : folder_) + "*";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    std::vector<std::string> orphans;
    do {
      const int pid = TemporaryOwner(found.cFileName, name_, limit);
      if (pid > 0 && pid != ProcessId() && !ProcessAlive(pid)) orphans.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    for (const std::string& orphan : orphans) DeleteFileA((folder_ + orphan).c_str());
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(name_, limit, ProcessId(), attempt);
    if (candidate.empty()) break;
    const int fd = OpenExclusive(folder_ + candidate);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = candidate;
      return Created::kOk;
    }
    if (errno != EEXIST) {
      *error = ShownPath(path) + ": cannot be created: " + std::strerror(errno);
      return Created::kFailed;
    }
  }
  *error = ShownPath(path) + ": cannot be created: no name for a temporary beside it";
  return Created::kFailed;
}

bool SafeFile::Write(const std::string& text, std::string* error) {
  if (fd_ < 0) {
    *error = ShownPath(path_) + ": not created";
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const unsigned chunk = left > 0x40000000u ? 0x40000000u : static_cast<unsigned>(left);
    const int written = _write(fd_, data, chunk);
    if (written <= 0) {
      *error = ShownPath(path_) + ": cannot be written: " + std::strerror(errno);
      Discard();
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  const bool synced = _commit(fd_) == 0;
  const bool closed = _close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    *error = ShownPath(path_) + ": cannot be written: " + std::strerror(errno);
    Discard();
    return false;
  }
  return true;
}

bool SafeFile::Place(std::string* error) {
  if (temporary_.empty() || fd_ >= 0) {
    *error = ShownPath(path_) + ": not written";
    return false;
  }
  std::string reason;
  if (!CheckExisting(path_, &reason)) {
    *error = ShownPath(path_) + ": became something else during the run: " + reason;
    Discard();
    return false;
  }
  if (!MoveFileExA((folder_ + temporary_).c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = ShownPath(path_) + ": cannot be put in place: " + SystemError();
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void SafeFile::Discard() {
  if (fd_ >= 0) {
    _close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    DeleteFileA((folder_ + temporary_).c_str());
    temporary_.clear();
  }
}

#else

namespace {

bool ProcessAlive(int pid) {
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Temporaries of this target's pattern whose process is gone: what a SIGKILL left behind.
void RemoveOrphans(int folderFd, const std::string& name, size_t limit) {
  const int listFd = dup(folderFd);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  std::vector<std::string> orphans;
  while (const dirent* entry = readdir(dir)) {
    const int pid = TemporaryOwner(entry->d_name, name, limit);
    if (pid > 0 && pid != ProcessId() && !ProcessAlive(pid)) orphans.push_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& orphan : orphans) {
    // Only a regular file of the pattern is a temporary of ours.
    struct stat st {};
    if (fstatat(folderFd, orphan.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(folderFd, orphan.c_str(), 0);
  }
}

}  // namespace

SafeFile::Created SafeFile::Create(const std::string& path, bool ownerOnly, std::string* error) {
  Discard();
  path_ = path;
  Split(path, &folder_, &name_);
  std::string reason;
  if (!CheckTarget(path, &reason)) {
    *error = ShownPath(path) + ": " + reason;
    return Created::kRefused;
  }
  if (folderFd_ >= 0) close(folderFd_);
  folderFd_ = open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    *error = ShownPath(path) + ": cannot be created: " + SystemError();
    return Created::kFailed;
  }
  // Looked at again through the folder now held, which no rename can swap any more.
  if (!CheckExisting(folderFd_, name_, path, &reason)) {
    *error = ShownPath(path) + ": " + reason;
    return Created::kRefused;
  }
  const size_t limit = NameLimit(folderFd_);
  RemoveOrphans(folderFd_, name_, limit);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(name_, limit, ProcessId(), attempt);
    if (candidate.empty()) break;
    const int fd =
        openat(folderFd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               ownerOnly ? 0600 : 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = candidate;
      guard_ = Guard(folderFd_, temporary_);
      return Created::kOk;
    }
    if (errno != EEXIST) {
      *error = ShownPath(path) + ": cannot be created: " + SystemError();
      return Created::kFailed;
    }
  }
  *error = ShownPath(path) + ": cannot be created: no name for a temporary beside it";
  return Created::kFailed;
}

bool SafeFile::Write(const std::string& text, std::string* error) {
  if (fd_ < 0) {
    *error = ShownPath(path_) + ": not created";
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *error = ShownPath(path_) + ": cannot be written: " +
               (written == 0 ? std::string("nothing written") : SystemError());
      Discard();
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // On disk before the rename, so that a crash leaves the old file or the whole new one.
  const bool synced = fsync(fd_) == 0;
  const std::string syncError = synced ? "" : SystemError();
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    *error = ShownPath(path_) + ": cannot be written: " + (synced ? SystemError() : syncError);
    Discard();
    return false;
  }
  return true;
}

bool SafeFile::Place(std::string* error) {
  if (temporary_.empty() || fd_ >= 0) {
    *error = ShownPath(path_) + ": not written";
    return false;
  }
  std::string reason;
  if (!CheckExisting(folderFd_, name_, path_, &reason)) {
    *error = ShownPath(path_) + ": became something else during the run: " + reason;
    Discard();
    return false;
  }
  if (renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str()) != 0) {
    *error = ShownPath(path_) + ": cannot be put in place: " + SystemError();
    Discard();
    return false;
  }
  Unguard(&guard_);
  temporary_.clear();
  // The rename itself on disk. It has happened either way: a file system that cannot sync a
  // folder leaves it as durable as it makes anything.
  fsync(folderFd_);
  return true;
}

void SafeFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    Unguard(&guard_);
    unlinkat(folderFd_, temporary_.c_str(), 0);
    temporary_.clear();
  }
}

#endif

}  // namespace veskctl
