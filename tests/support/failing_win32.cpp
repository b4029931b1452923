#include "tests/support/failing_win32.h"

#include <cstdio>

namespace vesk::test {

using namespace win32;

const char* OpName(Op op) {
  switch (op) {
    case Op::kSetupDiGetClassDevs:
      return "SetupDiGetClassDevsW";
    case Op::kSetupDiEnumDeviceInterfaces:
      return "SetupDiEnumDeviceInterfaces";
    case Op::kSetupDiGetDeviceInterfaceDetail:
      return "SetupDiGetDeviceInterfaceDetailW";
    case Op::kSetupDiDestroyDeviceInfoList:
      return "SetupDiDestroyDeviceInfoList";
    case Op::kCreateFile:
      return "CreateFileW";
    case Op::kDeviceIoControl:
      return "DeviceIoControl";
    case Op::kReadFile:
      return "ReadFile";
    case Op::kWriteFile:
      return "WriteFile";
    case Op::kCancelIoEx:
      return "CancelIoEx";
    case Op::kGetOverlappedResult:
      return "GetOverlappedResult";
    case Op::kCreateEvent:
      return "CreateEventW";
    case Op::kWaitForSingleObject:
      return "WaitForSingleObject";
    case Op::kCloseHandle:
      return "CloseHandle";
    case Op::kFormatMessage:
      return "FormatMessageW";
    case Op::kLocalAlloc:
      return "LocalAlloc";
    case Op::kLocalFree:
      return "LocalFree";
  }
  return "?";
}

void FailingWin32::FailAt(Op op, uint32_t at, Mode mode, DWORD error) {
  faults_.push_back({op, Calls(op) + at, mode, error, false});
}

void FailingWin32::TimeOutWaitAt(uint32_t at) {
  faults_.push_back(
      {Op::kWaitForSingleObject, Calls(Op::kWaitForSingleObject) + at, Mode::kOnce, 0, true});
}

uint32_t FailingWin32::Calls(Op op) const {
  const auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

std::string FailingWin32::Trace() const {
  std::string text;
  for (const std::string& call : trace_) {
    if (!text.empty()) text += ' ';
    text += call;
  }
  return text;
}

bool FailingWin32::Trip(Op op, const std::string& argument) {
  const uint32_t call = ++calls_[op];
  failedLast_ = false;
  timeOutLast_ = false;
  for (const Fault& fault : faults_) {
    if (fault.op != op) continue;
    if (call == fault.at || (fault.mode == Mode::kFromThenOn && call > fault.at)) {
      failedLast_ = true;
      timeOutLast_ = fault.timeOut;
      error_ = fault.error;
      fired_ = true;
      break;
    }
  }
  std::string entry = OpName(op);
  if (!argument.empty()) entry += "(" + argument + ")";
  if (failedLast_) entry += "!";
  trace_.push_back(entry);
  return failedLast_;
}

HDEVINFO FailingWin32::SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator,
                                            HWND parent, DWORD flags) {
  if (Trip(Op::kSetupDiGetClassDevs)) return INVALID_HANDLE_VALUE;
  return ForwardingWin32::SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
}

BOOL FailingWin32::SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo,
                                               const GUID* classGuid, DWORD index,
                                               SP_DEVICE_INTERFACE_DATA* data) {
  if (Trip(Op::kSetupDiEnumDeviceInterfaces, std::to_string(index))) return FALSE;
  return ForwardingWin32::SetupDiEnumDeviceInterfaces(set, deviceInfo, classGuid, index, data);
}

BOOL FailingWin32::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                    SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                    DWORD detailSize, DWORD* requiredSize,
                                                    SP_DEVINFO_DATA* deviceInfo) {
  if (Trip(Op::kSetupDiGetDeviceInterfaceDetail, detail == nullptr ? "size" : "record")) {
    return FALSE;
  }
  return ForwardingWin32::SetupDiGetDeviceInterfaceDetailW(set, data, detail, detailSize,
                                                           requiredSize, deviceInfo);
}

BOOL FailingWin32::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (Trip(Op::kSetupDiDestroyDeviceInfoList)) return FALSE;
  return ForwardingWin32::SetupDiDestroyDeviceInfoList(set);
}

HANDLE FailingWin32::CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                                 SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                                 DWORD flagsAndAttributes, HANDLE templateFile) {
  if (Trip(Op::kCreateFile)) return INVALID_HANDLE_VALUE;
  HANDLE device =
      ForwardingWin32::CreateFileW(fileName, desiredAccess, shareMode, security,
                                   creationDisposition, flagsAndAttributes, templateFile);
  if (device != INVALID_HANDLE_VALUE) devices_.insert(device);
  return device;
}

BOOL FailingWin32::DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize,
                                   void* output, DWORD outputSize, DWORD* bytesReturned,
                                   OVERLAPPED* overlapped) {
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(controlCode));
  if (Trip(Op::kDeviceIoControl, code)) return FALSE;
  return ForwardingWin32::DeviceIoControl(device, controlCode, input, inputSize, output, outputSize,
                                          bytesReturned, overlapped);
}

BOOL FailingWin32::ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead,
                            OVERLAPPED* overlapped) {
  if (Trip(Op::kReadFile)) return FALSE;
  return ForwardingWin32::ReadFile(file, buffer, size, bytesRead, overlapped);
}

BOOL FailingWin32::WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten,
                             OVERLAPPED* overlapped) {
  if (Trip(Op::kWriteFile)) return FALSE;
  return ForwardingWin32::WriteFile(file, buffer, size, bytesWritten, overlapped);
}

BOOL FailingWin32::CancelIoEx(HANDLE file, OVERLAPPED* overlapped) {
  if (Trip(Op::kCancelIoEx)) return FALSE;
  return ForwardingWin32::CancelIoEx(file, overlapped);
}

BOOL FailingWin32::GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                                       BOOL wait) {
  if (Trip(Op::kGetOverlappedResult, wait ? "TRUE" : "FALSE")) return FALSE;
  return ForwardingWin32::GetOverlappedResult(file, overlapped, bytesTransferred, wait);
}

HANDLE FailingWin32::CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset,
                                  BOOL initialState, const WCHAR* name) {
  if (Trip(Op::kCreateEvent)) return nullptr;
  HANDLE event = ForwardingWin32::CreateEventW(security, manualReset, initialState, name);
  if (event != nullptr) events_.insert(event);
  return event;
}

DWORD FailingWin32::WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (Trip(Op::kWaitForSingleObject,
           milliseconds == INFINITE ? "INFINITE" : std::to_string(milliseconds))) {
    return timeOutLast_ ? WAIT_TIMEOUT : WAIT_FAILED;
  }
  return ForwardingWin32::WaitForSingleObject(handle, milliseconds);
}

BOOL FailingWin32::CloseHandle(HANDLE handle) {
  const char* what = events_.count(handle) != 0    ? "event"
                     : devices_.count(handle) != 0 ? "device"
                                                   : "unknown";
  if (Trip(Op::kCloseHandle, what)) return FALSE;
  events_.erase(handle);
  devices_.erase(handle);
  return ForwardingWin32::CloseHandle(handle);
}

DWORD FailingWin32::GetLastError() {
  return failedLast_ ? error_ : ForwardingWin32::GetLastError();
}

DWORD FailingWin32::FormatMessageW(DWORD flags, const void* source, DWORD messageId,
                                   DWORD languageId, WCHAR* buffer, DWORD size,
                                   va_list* arguments) {
  if (Trip(Op::kFormatMessage)) return 0;
  return ForwardingWin32::FormatMessageW(flags, source, messageId, languageId, buffer, size,
                                         arguments);
}

HLOCAL FailingWin32::LocalAlloc(UINT flags, SIZE_T bytes) {
  if (Trip(Op::kLocalAlloc)) return nullptr;
  return ForwardingWin32::LocalAlloc(flags, bytes);
}

HLOCAL FailingWin32::LocalFree(HLOCAL memory) {
  if (Trip(Op::kLocalFree)) return memory;
  return ForwardingWin32::LocalFree(memory);
}

}  // namespace vesk::test
