// The one list of the Win32 calls that the device client makes. The interface, the
// forwarding decorator, the system binding and the fault script's call names are all made
// from it, so a call is written once, with its contract beside it.
//
// X(return type, name, (parameters), (arguments), result when the call fails, whether it
//   releases something: a release can fail only for a handle or block that was not one, so
//   a fault played on it still releases)
//
// Every call behaves as its Win32 namesake; the comments say what the device client relies
// on. "Fails" means the failure result in the last column, with the reason in GetLastError.
// Overlapped operations that start (TRUE, or FALSE with GetLastError 997) use their buffer
// and OVERLAPPED until completion or cancellation is reported, and then signal hEvent.
#pragma once

#include <cstdarg>

#include "platform/win32_types.h"

// clang-format off
#define VESK_WIN32_CALLS(X)                                                                      \
  /* The set of devices exposing the interface class. With DIGCF_PRESENT |                    */ \
  /* DIGCF_DEVICEINTERFACE, present devices only; an empty set is a valid set. Fails with     */ \
  /* INVALID_HANDLE_VALUE; nothing to release then.                                           */ \
  X(HDEVINFO, SetupDiGetClassDevsW,                                                              \
    (const GUID* classGuid, const WCHAR* enumerator, HWND parent, DWORD flags),                  \
    (classGuid, enumerator, parent, flags), INVALID_HANDLE_VALUE, false)                         \
  /* The interface with this index into *data, whose cbSize must be set first. FALSE with     */ \
  /* ERROR_NO_MORE_ITEMS (259) past the last one; *data is not meaningful then.                */ \
  X(BOOL, SetupDiEnumDeviceInterfaces,                                                           \
    (HDEVINFO set, SP_DEVINFO_DATA* deviceInfo, const GUID* classGuid, DWORD index,              \
     SP_DEVICE_INTERFACE_DATA* data),                                                            \
    (set, deviceInfo, classGuid, index, data), FALSE, false)                                     \
  /* With no record: FALSE with ERROR_INSUFFICIENT_BUFFER (122) and *requiredSize set to the  */ \
  /* detail's size. With a record of detailSize bytes whose cbSize holds the fixed part's     */ \
  /* size: TRUE and the NUL-terminated device path written after cbSize. Any other failure    */ \
  /* leaves the record's contents undefined.                                                  */ \
  X(BOOL, SetupDiGetDeviceInterfaceDetailW,                                                      \
    (HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,    \
     DWORD detailSize, DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo),                        \
    (set, data, detail, detailSize, requiredSize, deviceInfo), FALSE, false)                     \
  /* Releases a set from SetupDiGetClassDevsW. Fails only for a set that is not one.          */ \
  X(BOOL, SetupDiDestroyDeviceInfoList, (HDEVINFO set), (set), FALSE, true)                      \
  /* Opens a device path. Fails with INVALID_HANDLE_VALUE; nothing to close then.             */ \
  X(HANDLE, CreateFileW,                                                                         \
    (const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security, \
     DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile),                  \
    (fileName, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,      \
     templateFile), INVALID_HANDLE_VALUE, false)                                                 \
  /* Starts a control request on an overlapped device handle: output and overlapped stay in   */ \
  /* use until it completes. The driver only reads the input of a buffered request.           */ \
  X(BOOL, DeviceIoControl,                                                                       \
    (HANDLE device, DWORD controlCode, void* input, DWORD inputSize, void* output,                \
     DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped),                            \
    (device, controlCode, input, inputSize, output, outputSize, bytesReturned, overlapped),      \
    FALSE, false)                                                                                \
  /* Starts an overlapped read of one message. FALSE with 997 means pending: the buffer and   */ \
  /* the OVERLAPPED must stay alive until the record reports completion. Any other failure    */ \
  /* means the read never started and holds nothing.                                          */ \
  X(BOOL, ReadFile,                                                                              \
    (HANDLE file, void* buffer, DWORD size, DWORD* bytesRead, OVERLAPPED* overlapped),           \
    (file, buffer, size, bytesRead, overlapped), FALSE, false)                                   \
  /* Starts an overlapped write of one message; the same rules as ReadFile.                   */ \
  X(BOOL, WriteFile,                                                                             \
    (HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten, OVERLAPPED* overlapped),  \
    (file, buffer, size, bytesWritten, overlapped), FALSE, false)                                \
  /* Asks the system to cancel one started operation (or all of the handle's when overlapped  */ \
  /* is null). TRUE means a cancellation was requested, not that it is done: its completion   */ \
  /* (ERROR_OPERATION_ABORTED, 995) is still to come. FALSE with ERROR_NOT_FOUND (1168) when  */ \
  /* the operation has completed already. A driver may ignore it.                             */ \
  X(BOOL, CancelIoEx, (HANDLE file, OVERLAPPED* overlapped), (file, overlapped), FALSE, false)   \
  /* The outcome of a started operation: TRUE and *bytesTransferred, or FALSE with the        */ \
  /* operation's error. While it is still running, FALSE with ERROR_IO_INCOMPLETE (996)       */ \
  /* unless wait is TRUE, in which case it blocks until the operation completes: the device   */ \
  /* client never asks it to wait.                                                            */ \
  X(BOOL, GetOverlappedResult,                                                                   \
    (HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait),                   \
    (file, overlapped, bytesTransferred, wait), FALSE, false)                                    \
  /* An unnamed event. Fails with null; nothing to close then.                                */ \
  X(HANDLE, CreateEventW,                                                                        \
    (SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, const WCHAR* name),     \
    (security, manualReset, initialState, name), nullptr, false)                                 \
  /* WAIT_OBJECT_0 once the object is signalled (an auto-reset event is reset by it),         */ \
  /* WAIT_TIMEOUT (258) when the time ran out first, WAIT_FAILED on an error.                 */ \
  X(DWORD, WaitForSingleObject, (HANDLE handle, DWORD milliseconds), (handle, milliseconds),     \
    WAIT_FAILED, false)                                                                          \
  /* Closes an event or a device handle. Closing a device cancels its running operations; as  */ \
  /* on Windows, their completion may still be written to their OVERLAPPED afterwards, so the */ \
  /* device client never frees a record whose operation has not reported its end. Fails only  */ \
  /* for a handle that is not open.                                                           */ \
  X(BOOL, CloseHandle, (HANDLE handle), (handle), FALSE, true)                                   \
  /* The error of the last failed call on this thread. A decorator must call nothing else of  */ \
  /* its inner instance between forwarding a call and the caller's GetLastError. Never fails. */ \
  X(DWORD, GetLastError, (), (), 0, false)                                                       \
  /* The system's text for a message id into buffer (size in WCHARs, NUL included): the       */ \
  /* number of WCHARs written without the NUL, or 0 when there is no text or it does not fit. */ \
  X(DWORD, FormatMessageW,                                                                       \
    (DWORD flags, const void* source, DWORD messageId, DWORD languageId, WCHAR* buffer,          \
     DWORD size, va_list* arguments),                                                            \
    (flags, source, messageId, languageId, buffer, size, arguments), 0, false)                   \
  /* Memory for variable-length records. Fails with null; with LMEM_ZEROINIT it is zeroed.    */ \
  X(HLOCAL, LocalAlloc, (UINT flags, SIZE_T bytes), (flags, bytes), nullptr, false)              \
  /* Releases memory from LocalAlloc: null on success, the argument on failure (a block that  */ \
  /* is not one).                                                                             */ \
  X(HLOCAL, LocalFree, (HLOCAL memory), (memory), memory, true)
// clang-format on

namespace vesk::win32 {

// One enumerator per call of the list, in its order.
enum class Call {
#define VESK_CALL_ID(Ret, Name, Params, Args, Failure, Releases) k##Name,
  VESK_WIN32_CALLS(VESK_CALL_ID)
#undef VESK_CALL_ID
      kCount
};

constexpr int kCallCount = static_cast<int>(Call::kCount);

// The call's Win32 name ("ReadFile").
const char* CallName(Call call);
// False for a name that is not in the list.
bool CallFromName(const char* name, Call* call);
// The list's release column.
constexpr bool IsReleaseCall(Call call) {
  switch (call) {
#define VESK_CALL_RELEASES(Ret, Name, Params, Args, Failure, Releases) \
  case Call::k##Name:                                                  \
    return Releases;
    VESK_WIN32_CALLS(VESK_CALL_RELEASES)
#undef VESK_CALL_RELEASES
    case Call::kCount:
      break;
  }
  return false;
}

}  // namespace vesk::win32
