// The process instance on Windows: every call goes straight to the system.
#include "win32_api.h"

namespace vesk::win32 {
namespace {

class SystemWin32 final : public Win32Api {
 public:
  HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                                DWORD flags) override {
    return ::SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
  }
  BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo, const GUID* classGuid,
                                   DWORD index, SP_DEVICE_INTERFACE_DATA* data) override {
    return ::SetupDiEnumDeviceInterfaces(set, deviceInfo, classGuid, index, data);
  }
  BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                        SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                        DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo) override {
    return ::SetupDiGetDeviceInterfaceDetailW(set, data, detail, detailSize, requiredSize,
                                              deviceInfo);
  }
  BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override {
    return ::SetupDiDestroyDeviceInfoList(set);
  }
  HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                     SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                     DWORD flagsAndAttributes, HANDLE templateFile) override {
    return ::CreateFileW(fileName, desiredAccess, shareMode, security, creationDisposition,
                         flagsAndAttributes, templateFile);
  }
  BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize, void* output,
                       DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped) override {
    return ::DeviceIoControl(device, controlCode, input, inputSize, output, outputSize,
                             bytesReturned, overlapped);
  }
  BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead,
                OVERLAPPED* overlapped) override {
    return ::ReadFile(file, buffer, size, bytesRead, overlapped);
  }
  BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten,
                 OVERLAPPED* overlapped) override {
    return ::WriteFile(file, buffer, size, bytesWritten, overlapped);
  }
  BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) override {
    return ::CancelIoEx(file, overlapped);
  }
  BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                           BOOL wait) override {
    return ::GetOverlappedResult(file, overlapped, bytesTransferred, wait);
  }
  HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                      const WCHAR* name) override {
    return ::CreateEventW(security, manualReset, initialState, name);
  }
  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override {
    return ::WaitForSingleObject(handle, milliseconds);
  }
  BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
  DWORD GetLastError() override { return ::GetLastError(); }
  DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                       WCHAR* buffer, DWORD size, va_list* arguments) override {
    return ::FormatMessageW(flags, source, messageId, languageId, buffer, size, arguments);
  }
  HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) override { return ::LocalAlloc(flags, bytes); }
  HLOCAL LocalFree(HLOCAL memory) override { return ::LocalFree(memory); }
};

}  // namespace

Win32Api& PlatformApi() {
  // Never destroyed, so that exports called at process exit still find it.
  static SystemWin32& api = *new SystemWin32;
  return api;
}

}  // namespace vesk::win32
