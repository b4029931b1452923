// The Win32 types and constants that the device client and its platform layer speak.
// Targeting Windows they are the system's own; everywhere else they are declared here for the
// portable stand-in, laid out as the host lays them out, with the size fields SetupAPI
// expects from a 32-bit Windows process. Code that uses them
// names them unqualified inside `using namespace vesk::win32`, so that the system's macros
// (INVALID_HANDLE_VALUE, ERROR_IO_PENDING, ...) and these declarations read the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::win32 {

// The layouts of the records the device client hands to the system, in a 32-bit and in a
// 64-bit process. Handles and ULONG_PTR take the pointer's size; SetupAPI packs its records to
// one byte in a 32-bit process and aligns them naturally in a 64-bit one, which is why the
// detail record is 6 bytes there and 8 here. Checked against the declarations below.
struct RecordLayout {
  size_t pointer;  // HANDLE, ULONG_PTR, SIZE_T
  // OVERLAPPED: Internal at 0, then these.
  size_t overlappedSize, overlappedInternalHigh, overlappedOffset, overlappedOffsetHigh,
      overlappedEvent;
  // SP_DEVICE_INTERFACE_DATA: cbSize at 0, InterfaceClassGuid at 4, then these.
  size_t interfaceDataSize, interfaceDataFlags, interfaceDataReserved;
  // SP_DEVICE_INTERFACE_DETAIL_DATA_W: cbSize at 0, then the path.
  size_t interfaceDetailSize, interfaceDetailPath;
};
constexpr RecordLayout kX86Layout{4, 20, 4, 8, 12, 16, 28, 20, 24, 6, 4};
constexpr RecordLayout kX64Layout{8, 32, 8, 16, 20, 24, 32, 20, 24, 8, 4};

}  // namespace vesk::win32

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

#if defined(_WIN64)
constexpr RecordLayout kProcessLayout = kX64Layout;
#else
constexpr RecordLayout kProcessLayout = kX86Layout;
#endif

// The sizes that SetupAPI expects in the records' size fields: the process's own.
constexpr DWORD kDeviceInterfaceDataSize = sizeof(SP_DEVICE_INTERFACE_DATA);
constexpr DWORD kDeviceInterfaceDetailDataSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
static_assert(kDeviceInterfaceDataSize == kProcessLayout.interfaceDataSize &&
                  kDeviceInterfaceDetailDataSize == kProcessLayout.interfaceDetailSize,
              "SetupAPI's record sizes of this architecture");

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

// The records have the host's layout; a 32-bit host's SetupAPI records would be packed.
constexpr RecordLayout kProcessLayout = sizeof(void*) == 8 ? kX64Layout : kX86Layout;

// The size fields carry the sizes of a 32-bit process, not this host's sizeof: 4 + 16 + 4 + 4,
// and 4 + one WCHAR.
constexpr DWORD kDeviceInterfaceDataSize = kX86Layout.interfaceDataSize;
constexpr DWORD kDeviceInterfaceDetailDataSize = kX86Layout.interfaceDetailSize;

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

namespace vesk::win32 {

static_assert(sizeof(HANDLE) == kProcessLayout.pointer &&
              sizeof(ULONG_PTR) == kProcessLayout.pointer &&
              sizeof(SIZE_T) == kProcessLayout.pointer);
static_assert(sizeof(DWORD) == 4 && sizeof(BOOL) == 4 && sizeof(WCHAR) == 2);
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 &&
              offsetof(GUID, Data4) == 8);

static_assert(sizeof(OVERLAPPED) == kProcessLayout.overlappedSize);
static_assert(offsetof(OVERLAPPED, Internal) == 0);
static_assert(offsetof(OVERLAPPED, InternalHigh) == kProcessLayout.overlappedInternalHigh);
static_assert(offsetof(OVERLAPPED, Offset) == kProcessLayout.overlappedOffset);
static_assert(offsetof(OVERLAPPED, OffsetHigh) == kProcessLayout.overlappedOffsetHigh);
static_assert(offsetof(OVERLAPPED, hEvent) == kProcessLayout.overlappedEvent);

static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == kProcessLayout.interfaceDataSize);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, cbSize) == 0);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, InterfaceClassGuid) == 4);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == kProcessLayout.interfaceDataFlags);
static_assert(offsetof(SP_DEVICE_INTERFACE_DATA, Reserved) == kProcessLayout.interfaceDataReserved);

#if defined(_WIN32) || UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == kProcessLayout.interfaceDetailSize);
#endif
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, cbSize) == 0);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) ==
              kProcessLayout.interfaceDetailPath);

}  // namespace vesk::win32
