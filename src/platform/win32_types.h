// The Win32 types and constants that the device client and its platform layer speak.
// Targeting Windows they are the system's own; everywhere else they are declared here, in
// the shapes of a 32-bit Windows process, for the portable stand-in. Code that uses them
// names them unqualified inside `using namespace vesk::win32`, so that the system's macros
// (INVALID_HANDLE_VALUE, ERROR_IO_PENDING, ...) and these declarations read the same.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: setupapi.h relies on its types.
#include <setupapi.h>
// winuser.h maps SendMessage to SendMessageA/W, which would rename the transport's
// operation of that name; nothing here sends window messages.
#undef SendMessage

namespace vesk::win32 {

using ::BOOL;
using ::DWORD;
using ::GUID;
using ::HANDLE;
using ::HDEVINFO;
using ::HLOCAL;
using ::HWND;
using ::OVERLAPPED;
using ::SECURITY_ATTRIBUTES;
using ::SIZE_T;
using ::SP_DEVICE_INTERFACE_DATA;
using ::SP_DEVICE_INTERFACE_DETAIL_DATA_W;
using ::SP_DEVINFO_DATA;
using ::UINT;
using ::ULONG_PTR;
using ::WCHAR;
using ::WORD;

// The sizes that SetupAPI expects in the records' size fields.
constexpr DWORD kDeviceInterfaceDataSize = sizeof(SP_DEVICE_INTERFACE_DATA);
constexpr DWORD kDeviceInterfaceDetailDataSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
#if !defined(_WIN64)
static_assert(kDeviceInterfaceDataSize == 28 && kDeviceInterfaceDetailDataSize == 6,
              "SetupAPI records of a 32-bit process");
#endif

}  // namespace vesk::win32

#else  // !_WIN32

namespace vesk::win32 {

using BOOL = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using WORD = uint16_t;
// Wide strings are UTF-16 code units, as on Windows, whatever the host's wchar_t is.
using WCHAR = char16_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;
using HANDLE = void*;
using HDEVINFO = void*;
using HLOCAL = void*;
using HWND = void*;

struct SECURITY_ATTRIBUTES;  // never passed, only null
struct SP_DEVINFO_DATA;      // never passed, only null

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

struct OVERLAPPED {
  ULONG_PTR Internal;      // completion status; STATUS_PENDING while the operation runs
  ULONG_PTR InternalHigh;  // bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};

// A variable-length record: the fixed part, then the NUL-terminated device path.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[1];
};

// The size fields carry the sizes of a 32-bit process (SetupAPI packs its records there),
// not this host's sizeof: 4 + 16 + 4 + 4, and 4 + one WCHAR.
constexpr DWORD kDeviceInterfaceDataSize = 28;
constexpr DWORD kDeviceInterfaceDetailDataSize = 6;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;
constexpr DWORD SPINT_ACTIVE = 0x00000001;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STATUS_PENDING = 0x00000103;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(WORD primary, WORD sub) {
  return static_cast<DWORD>((sub << 10) | primary);
}

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_POSSIBLE_DEADLOCK = 1131;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

inline bool HasOverlappedIoCompleted(const OVERLAPPED* overlapped) {
  return overlapped->Internal != STATUS_PENDING;
}

}  // namespace vesk::win32

#endif  // _WIN32
