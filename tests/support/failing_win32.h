// A Win32 seam for tests that fails the N-th call of a chosen operation, once or from then
// on, and otherwise forwards to another instance (normally the stand-in). It also keeps a
// trace of the calls, so that a test can check their order.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace vesk::test {

enum class Op {
  kSetupDiGetClassDevs,
  kSetupDiEnumDeviceInterfaces,
  kSetupDiGetDeviceInterfaceDetail,
  kSetupDiDestroyDeviceInfoList,
  kCreateFile,
  kDeviceIoControl,
  kReadFile,
  kWriteFile,
  kCancelIoEx,
  kGetOverlappedResult,
  kCreateEvent,
  kWaitForSingleObject,
  kCloseHandle,
  kFormatMessage,
  kLocalAlloc,
  kLocalFree,
};

const char* OpName(Op op);

class FailingWin32 : public win32::ForwardingWin32 {
 public:
  enum class Mode { kOnce, kFromThenOn };

  explicit FailingWin32(win32::Win32Api& inner) : ForwardingWin32(inner) {}

  // The at-th call of op from now on (counting from 1) and, with kFromThenOn, every later one
  // returns
  // the operation's failure result without reaching the inner instance; GetLastError then
  // reports error. A failed wait returns WAIT_FAILED.
  void FailAt(Op op, uint32_t at, Mode mode, win32::DWORD error = 31);
  // The at-th wait from now on returns WAIT_TIMEOUT without waiting, as if the time had run
  // out.
  void TimeOutWaitAt(uint32_t at);

  bool Fired() const { return fired_; }
  uint32_t Calls(Op op) const;
  // The calls so far, separated by blanks: the function's name, the argument that tells
  // calls apart in parentheses (enumeration index, control code, wait time, wait flag, what
  // a handle being closed is), and "!" when this seam failed it. GetLastError is left out.
  std::string Trace() const;
  void ClearTrace() { trace_.clear(); }

  win32::HDEVINFO SetupDiGetClassDevsW(const win32::GUID* classGuid, const win32::WCHAR* enumerator,
                                       win32::HWND parent, win32::DWORD flags) override;
  win32::BOOL SetupDiEnumDeviceInterfaces(win32::HDEVINFO set, win32::SP_DEVINFO_DATA* deviceInfo,
                                          const win32::GUID* classGuid, win32::DWORD index,
                                          win32::SP_DEVICE_INTERFACE_DATA* data) override;
  win32::BOOL SetupDiGetDeviceInterfaceDetailW(win32::HDEVINFO set,
                                               win32::SP_DEVICE_INTERFACE_DATA* data,
                                               win32::SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                               win32::DWORD detailSize, win32::DWORD* requiredSize,
                                               win32::SP_DEVINFO_DATA* deviceInfo) override;
  win32::BOOL SetupDiDestroyDeviceInfoList(win32::HDEVINFO set) override;
  win32::HANDLE CreateFileW(const win32::WCHAR* fileName, win32::DWORD desiredAccess,
                            win32::DWORD shareMode, win32::SECURITY_ATTRIBUTES* security,
                            win32::DWORD creationDisposition, win32::DWORD flagsAndAttributes,
                            win32::HANDLE templateFile) override;
  win32::BOOL DeviceIoControl(win32::HANDLE device, win32::DWORD controlCode, void* input,
                              win32::DWORD inputSize, void* output, win32::DWORD outputSize,
                              win32::DWORD* bytesReturned, win32::OVERLAPPED* overlapped) override;
  win32::BOOL ReadFile(win32::HANDLE file, void* buffer, win32::DWORD size, win32::DWORD* bytesRead,
                       win32::OVERLAPPED* overlapped) override;
  win32::BOOL WriteFile(win32::HANDLE file, const void* buffer, win32::DWORD size,
                        win32::DWORD* bytesWritten, win32::OVERLAPPED* overlapped) override;
  win32::BOOL CancelIoEx(win32::HANDLE file, win32::OVERLAPPED* overlapped) override;
  win32::BOOL GetOverlappedResult(win32::HANDLE file, win32::OVERLAPPED* overlapped,
                                  win32::DWORD* bytesTransferred, win32::BOOL wait) override;
  win32::HANDLE CreateEventW(win32::SECURITY_ATTRIBUTES* security, win32::BOOL manualReset,
                             win32::BOOL initialState, const win32::WCHAR* name) override;
  win32::DWORD WaitForSingleObject(win32::HANDLE handle, win32::DWORD milliseconds) override;
  win32::BOOL CloseHandle(win32::HANDLE handle) override;
  win32::DWORD GetLastError() override;
  win32::DWORD FormatMessageW(win32::DWORD flags, const void* source, win32::DWORD messageId,
                              win32::DWORD languageId, win32::WCHAR* buffer, win32::DWORD size,
                              va_list* arguments) override;
  win32::HLOCAL LocalAlloc(win32::UINT flags, win32::SIZE_T bytes) override;
  win32::HLOCAL LocalFree(win32::HLOCAL memory) override;

 private:
  // Counts and traces the call; true when it is to fail (GetLastError set accordingly).
  bool Trip(Op op, const std::string& argument = "");

  struct Fault {
    Op op;
    uint32_t at;  // counted from the first call ever
    Mode mode;
    win32::DWORD error;
    bool timeOut;
  };
  std::vector<Fault> faults_;
  std::map<Op, uint32_t> calls_;
  std::vector<std::string> trace_;
  std::set<win32::HANDLE> events_;
  std::set<win32::HANDLE> devices_;
  bool fired_ = false;
  bool failedLast_ = false;
  bool timeOutLast_ = false;
  win32::DWORD error_ = 0;
};

}  // namespace vesk::test
