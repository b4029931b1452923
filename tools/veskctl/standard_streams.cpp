#include "tools/veskctl/standard_streams.h"

#include <cstdio>

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#include <cerrno>
#endif

namespace veskctl {

namespace {

#if defined(_WIN32)

// A process started without a standard handle has none at its descriptor either; the C
// runtime would hand that descriptor to the next file opened.
bool Reopen(int fd, DWORD which, std::FILE* stream) {
  const HANDLE handle = GetStdHandle(which);
  const bool missing = handle == nullptr || handle == INVALID_HANDLE_VALUE ||
                       _get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2;
  if (!missing) return false;
  const int nul = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
  if (nul >= 0 && nul != fd) {
    _dup2(nul, fd);
    _close(nul);
  }
  std::freopen("NUL", fd == 0 ? "r" : "w", stream);
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  return true;
}

#else

bool Reopen(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  // The lowest free descriptor is fd itself: those below it are open already.
  const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (null >= 0 && null != fd) {
    dup2(null, fd);
    close(null);
  }
  return true;
}

#endif

}  // namespace

StandardStreams OpenStandardStreams() {
  StandardStreams s;
#if defined(_WIN32)
  s.inputClosed = Reopen(0, STD_INPUT_HANDLE, stdin);
  s.outputClosed = Reopen(1, STD_OUTPUT_HANDLE, stdout);
  s.errorClosed = Reopen(2, STD_ERROR_HANDLE, stderr);
#else
  s.inputClosed = Reopen(0);
  s.outputClosed = Reopen(1);
  s.errorClosed = Reopen(2);
#endif
  return s;
}

}  // namespace veskctl
