// The Win32 calls that the device client makes, as one interface with Win32's own shapes.
// On Windows the process instance forwards each call to the system; elsewhere it is the
// portable stand-in that serves a simulated firmware device. Tests and the capture feature
// put their own instance (usually a ForwardingWin32 decorator) in front of it.
#pragma once

#include <cstdarg>

#include "win32_types.h"

namespace vesk::win32 {

// Every operation behaves as its Win32 namesake; the comments say what the device client
// relies on. "Fails" means the documented failure result with the reason in GetLastError.
// Overlapped operations that start (TRUE, or FALSE with GetLastError 997) use their buffer
// and OVERLAPPED until completion or cancellation is reported, and then signal hEvent.
class Win32Api {
 public:
  virtual ~Win32Api() = default;

  // The set of devices exposing the interface class. With DIGCF_PRESENT |
  // DIGCF_DEVICEINTERFACE, present devices only; an empty set is a valid set. Fails with
  // INVALID_HANDLE_VALUE; nothing to release then.
  virtual HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                                        DWORD flags) = 0;
  // The interface with this index into *data, whose cbSize must be set first. FALSE with
  // ERROR_NO_MORE_ITEMS (259) past the last one; *data is not meaningful then.
  virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                           const GUID* classGuid, DWORD index,
                                           SP_DEVICE_INTERFACE_DATA* data) = 0;
  // With no record: FALSE with ERROR_INSUFFICIENT_BUFFER (122) and *requiredSize set to the
  // detail's size. With a record of detailSize bytes whose cbSize holds the fixed part's
  // size: TRUE and the NUL-terminated device path written after cbSize. Any other failure
  // leaves the record's contents undefined.
  virtual BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                DWORD detailSize, DWORD* requiredSize,
                                                SP_DEVINFO_DATA* deviceInfo) = 0;
  // Releases a set from SetupDiGetClassDevsW.
  virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) = 0;

  // Opens a device path. Fails with INVALID_HANDLE_VALUE; nothing to close then.
  virtual HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                             SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                             DWORD flagsAndAttributes, HANDLE templateFile) = 0;
  // Starts a control request on an overlapped device handle: output and overlapped stay in
  // use until it completes. The driver only reads the input of a buffered request.
  virtual BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize,
                               void* output, DWORD outputSize, DWORD* bytesReturned,
                               OVERLAPPED* overlapped) = 0;
  // Starts an overlapped read of one message. FALSE with 997 means pending: the buffer and
  // the OVERLAPPED must stay alive until GetOverlappedResult reports completion. Any other
  // failure means the read never started and holds nothing.
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead,
                        OVERLAPPED* overlapped) = 0;
  // Starts an overlapped write of one message; the same rules as ReadFile.
  virtual BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten,
                         OVERLAPPED* overlapped) = 0;
  // Asks the system to cancel one started operation (or all of the handle's when overlapped
  // is null). TRUE means a cancellation was requested, not that it is done: its completion
  // (ERROR_OPERATION_ABORTED, 995) is still to be collected. FALSE with ERROR_NOT_FOUND
  // (1168) when the operation has completed already.
  virtual BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) = 0;
  // The outcome of a started operation: TRUE and *bytesTransferred, or FALSE with the
  // operation's error. While it is still running, FALSE with ERROR_IO_INCOMPLETE (996)
  // unless wait is TRUE, in which case it blocks until the operation completes.
  virtual BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                                   BOOL wait) = 0;

  // An unnamed event. Fails with null; nothing to close then.
  virtual HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                              const WCHAR* name) = 0;
  // WAIT_OBJECT_0 once the object is signalled (an auto-reset event is reset by it),
  // WAIT_TIMEOUT (258) when the time ran out first, WAIT_FAILED on an error.
  virtual DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) = 0;
  // Closes an event or a device handle. Closing a device cancels its running operations; as
  // on Windows, their completion may still be written to their OVERLAPPED afterwards, so
  // the device client settles its operations before their records go.
  virtual BOOL CloseHandle(HANDLE handle) = 0;
  // The error of the last failed call on this thread. A decorator must call nothing else of
  // its inner instance between forwarding a call and the caller's GetLastError.
  virtual DWORD GetLastError() = 0;
  // The system's text for a message id into buffer (size in WCHARs, NUL included): the
  // number of WCHARs written without the NUL, or 0 when there is no text or it does not fit.
  virtual DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                               WCHAR* buffer, DWORD size, va_list* arguments) = 0;

  // Memory for variable-length records. Fails with null; with LMEM_ZEROINIT it is zeroed.
  virtual HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) = 0;
  // Releases memory from LocalAlloc: null on success, the argument on failure.
  virtual HLOCAL LocalFree(HLOCAL memory) = 0;
};

// Forwards every call to another instance: a decorator derives from it and overrides only
// what it watches or changes.
class ForwardingWin32 : public Win32Api {
 public:
  explicit ForwardingWin32(Win32Api& inner) : inner_(inner) {}

  HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                                DWORD flags) override {
    return inner_.SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
  }
  BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo, const GUID* classGuid,
                                   DWORD index, SP_DEVICE_INTERFACE_DATA* data) override {
    return inner_.SetupDiEnumDeviceInterfaces(set, deviceInfo, classGuid, index, data);
  }
  BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                        SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                        DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo) override {
    return inner_.SetupDiGetDeviceInterfaceDetailW(set, data, detail, detailSize, requiredSize,
                                                   deviceInfo);
  }
  BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override {
    return inner_.SetupDiDestroyDeviceInfoList(set);
  }
  HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                     SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                     DWORD flagsAndAttributes, HANDLE templateFile) override {
    return inner_.CreateFileW(fileName, desiredAccess, shareMode, security, creationDisposition,
                              flagsAndAttributes, templateFile);
  }
  BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize, void* output,
                       DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped) override {
    return inner_.DeviceIoControl(device, controlCode, input, inputSize, output, outputSize,
                                  bytesReturned, overlapped);
  }
  BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead,
                OVERLAPPED* overlapped) override {
    return inner_.ReadFile(file, buffer, size, bytesRead, overlapped);
  }
  BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten,
                 OVERLAPPED* overlapped) override {
    return inner_.WriteFile(file, buffer, size, bytesWritten, overlapped);
  }
  BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) override {
    return inner_.CancelIoEx(file, overlapped);
  }
  BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                           BOOL wait) override {
    return inner_.GetOverlappedResult(file, overlapped, bytesTransferred, wait);
  }
  HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                      const WCHAR* name) override {
    return inner_.CreateEventW(security, manualReset, initialState, name);
  }
  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override {
    return inner_.WaitForSingleObject(handle, milliseconds);
  }
  BOOL CloseHandle(HANDLE handle) override { return inner_.CloseHandle(handle); }
  DWORD GetLastError() override { return inner_.GetLastError(); }
  DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                       WCHAR* buffer, DWORD size, va_list* arguments) override {
    return inner_.FormatMessageW(flags, source, messageId, languageId, buffer, size, arguments);
  }
  HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) override { return inner_.LocalAlloc(flags, bytes); }
  HLOCAL LocalFree(HLOCAL memory) override { return inner_.LocalFree(memory); }

 protected:
  Win32Api& inner() { return inner_; }

 private:
  Win32Api& inner_;
};

// The instance the device client calls: the installed override if there is one, else the
// platform's own.
Win32Api& Api();
// The platform's own instance (the system on Windows, the stand-in elsewhere), for the
// life of the process.
Win32Api& PlatformApi();

// Puts another instance in front of the platform's, process-wide, and returns the previous
// override (null for none). Null removes the override. The instance must outlive its use.
Win32Api* SetApiOverride(Win32Api* api);

// Serves another instance while the object lives, then restores the previous one.
class ScopedApiOverride {
 public:
  explicit ScopedApiOverride(Win32Api& api) : previous_(SetApiOverride(&api)) {}
  ~ScopedApiOverride() { SetApiOverride(previous_); }
  ScopedApiOverride(const ScopedApiOverride&) = delete;
  ScopedApiOverride& operator=(const ScopedApiOverride&) = delete;

 private:
  Win32Api* previous_;
};

}  // namespace vesk::win32
