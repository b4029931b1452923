#include "transport/vesk_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win32_api.h"
#include "protocol/wire.h"
#include "transport/overlapped_operation.h"

namespace vesk {

using namespace win32;

static_assert(sizeof(ClientGuid::bytes) == kClientGuidLength, "the connect request's input");

namespace {

int32_t Code(DWORD error) {
  return static_cast<int32_t>(error);
}

// The read time-out counts tens of milliseconds. A product past the 32-bit range waits as
// long as a finite wait can rather than wrapping round to a short one, or to INFINITE.
DWORD ReadWaitMilliseconds(uint32_t timeout) {
  const uint64_t milliseconds = static_cast<uint64_t>(timeout) * 10u;
  return milliseconds >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(milliseconds);
}

// A control request is a driver request, answered within milliseconds when the firmware runs
// (the connect needs no more of it than a running firmware's word); one still unanswered
// after this will not be answered, and waiting longer only holds the caller.
constexpr DWORD kControlWaitMilliseconds = 5000;

}  // namespace

// How each operation reports its failures, and what running out of time means for it.
struct VESKWin::OperationStyle {
  const char* name;           // what the error reports call it
  const char* timeOutReport;  // null: a time-out is not reported
  DWORD timeOutError;
  int32_t timeOutResult;
  // A write prepares room for the reply too, so that a request never goes out without it.
  bool roomForReply;
};

// A read that times out means the firmware had nothing to say: silent.
const VESKWin::OperationStyle VESKWin::kRead = {"ReadFile", nullptr, 0, 0, false};
const VESKWin::OperationStyle VESKWin::kWrite = {"WriteFile ", "WriteFile timed out", 0, 0, true};
const VESKWin::OperationStyle VESKWin::kControl = {"I/O control command", "I/O control command",
                                                   ERROR_TIMEOUT, -1, false};

VESK* NewPlatformTransport(const ClientGuid& guid, bool verbose) {
  return new (std::nothrow) VESKWin(guid, verbose);
}

VESKWin::VESKWin(const ClientGuid& guid, bool isVerbose)
    : VESK(guid, isVerbose), deviceHandle(INVALID_HANDLE_VALUE) {}

VESKWin::~VESKWin() {
  if (deviceHandle != INVALID_HANDLE_VALUE) Api().CloseHandle(deviceHandle);
}

bool VESKWin::Connect(uint32_t* maxLength) {
  if (!OpenDevice()) return false;

  uint8_t version[kControlReplyLength] = {};
  if (IoControl(kIoctlDriverVersion, nullptr, 0, version, kControlReplyLength) !=
      static_cast<int32_t>(kControlReplyLength)) {
    ReportError("Failed to get VESK driver version.", 0);
    Disconnect();
    return false;
  }
  if (verbose) {
    WireReader reply(version, kControlReplyLength);
    std::printf("Connected to VESK driver, version:%d.%d.%d.%d\n", reply.U8(0), reply.U8(1),
                reply.U8(2), reply.U16(3));
    std::fflush(stdout);
  }

  uint8_t connect[kControlReplyLength] = {};
  if (IoControl(kIoctlConnectClient, clientGuid.bytes, kClientGuidLength, connect,
                kControlReplyLength) != static_cast<int32_t>(kControlReplyLength)) {
    // Named after the host-interface client whichever client this transport is for.
    ReportError("Failed to connect to VESK XOLT client.", 0);
    // Closed, so that the next command connects afresh instead of finding a transport that
    // reports itself open with no room for any reply.
    Disconnect();
    return false;
  }
  *maxLength = LoadU32(connect);
  return true;
}

bool VESKWin::OpenDevice() {
  Win32Api& api = Api();
  HDEVINFO set = api.SetupDiGetClassDevsW(&kVeskInterfaceClassGuid, nullptr, nullptr,
                                          DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    ReportError("SetupDiGetClassDevs ", Code(api.GetLastError()));
    return false;
  }
  // The first interface whose detail can be fetched is the device; later ones are not
  // looked at.
  SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail = nullptr;
  for (DWORD index = 0; detail == nullptr; ++index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = kDeviceInterfaceDataSize;
    if (!api.SetupDiEnumDeviceInterfaces(set, nullptr, &kVeskInterfaceClassGuid, index, &data)) {
      break;
    }
    detail = FetchDetail(set, &data);
  }
  api.SetupDiDestroyDeviceInfoList(set);
  if (detail == nullptr) {
    ReportError("Cannot find VESK device.", 0);
    return false;
  }

  HANDLE device = api.CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
  // Taken before the record is released, which may set another error.
  const DWORD openError = device == INVALID_HANDLE_VALUE ? api.GetLastError() : ERROR_SUCCESS;
  api.LocalFree(detail);
  deviceHandle = device;
  if (device == INVALID_HANDLE_VALUE) {
    ReportError("Cannot establish a handle to the VESK driver.", Code(openError));
    return false;
  }
  return true;
}

SP_DEVICE_INTERFACE_DETAIL_DATA_W* VESKWin::FetchDetail(HDEVINFO set,
                                                        SP_DEVICE_INTERFACE_DATA* data) {
  Win32Api& api = Api();
  DWORD required = 0;
  if (!api.SetupDiGetDeviceInterfaceDetailW(set, data, nullptr, 0, &required, nullptr)) {
    const DWORD error = api.GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) {
      ReportError("Get interface detail", Code(error));
      return nullptr;
    }
  }
  // At least the record type, so that its fields lie inside the allocation, and one zeroed
  // WCHAR beyond, so that the device path ends inside it whatever size was reported.
  const DWORD size =
      std::max(required, static_cast<DWORD>(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)));
  void* memory = nullptr;
  if (size <= UINT32_MAX - sizeof(WCHAR)) {
    memory = api.LocalAlloc(LPTR, static_cast<SIZE_T>(size) + sizeof(WCHAR));
  }
  if (memory == nullptr) {
    ReportError("Memory Allocation Error", 0);
    return nullptr;
  }
  auto* record = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(memory);
  record->cbSize = kDeviceInterfaceDetailDataSize;
  if (!api.SetupDiGetDeviceInterfaceDetailW(set, data, record, required, nullptr, nullptr)) {
    ReportError("Get interface detail", Code(api.GetLastError()));
    api.LocalFree(memory);
    return nullptr;
  }
  return record;
}

void VESKWin::Disconnect() {
  if (deviceHandle != INVALID_HANDLE_VALUE) {
    Api().CloseHandle(deviceHandle);
    deviceHandle = INVALID_HANDLE_VALUE;
  }
}

int32_t VESKWin::Read(uint8_t* buffer, uint32_t capacity, uint32_t timeout) {
  // The base never calls with the device closed; should it, a failure, not a refusal.
  if (deviceHandle == INVALID_HANDLE_VALUE) return -1;
  // The read fills the operation's own buffer: if it cannot be settled, the caller's buffer
  // is free to go all the same.
  const uint32_t length = GetBufferSize();
  return Perform(kRead, length, nullptr, buffer, capacity, ReadWaitMilliseconds(timeout),
                 [&](uint8_t* data, OVERLAPPED* record) {
                   return Api().ReadFile(deviceHandle, data, length, nullptr, record);
                 });
}

int32_t VESKWin::Write(const uint8_t* buffer, uint32_t length, uint32_t timeout, bool* refused) {
  if (deviceHandle == INVALID_HANDLE_VALUE) return -1;  // as for Read, not refused
  // No driver carries a message above the client's limit. Refused here, before the driver
  // sees it, it has certainly reached nothing; a write the driver fails, even at once, may
  // have reached the firmware.
  if (length > GetBufferSize()) {
    ReportError(kWrite.name, Code(ERROR_INVALID_PARAMETER));
    *refused = true;
    return -1;
  }
  // A copy the operation owns: the system reads it until the write ends.
  return Perform(
      kWrite, length, buffer, nullptr, 0, timeout,
      [&](uint8_t* data, OVERLAPPED* record) {
        return Api().WriteFile(deviceHandle, data, length, nullptr, record);
      },
      refused);
}

int32_t VESKWin::IoControl(uint32_t controlCode, const void* input, uint32_t inputLength,
                           void* output, uint32_t outputLength) {
  if (deviceHandle == INVALID_HANDLE_VALUE) return -1;
  // Buffered requests: the system copies the input at the call and writes the output when
  // the request ends, into the operation's own buffer.
  return Perform(kControl, outputLength, nullptr, output, outputLength, kControlWaitMilliseconds,
                 [&](uint8_t* data, OVERLAPPED* record) {
                   return Api().DeviceIoControl(deviceHandle, controlCode, const_cast<void*>(input),
                                                inputLength, data, outputLength, nullptr, record);
                 });
}

template <typename Start>
int32_t VESKWin::Perform(const OperationStyle& style, uint32_t size, const void* input,
                         void* output, uint32_t outputCapacity, DWORD waitMilliseconds, Start start,
                         bool* unprepared) {
  int32_t result = -1;
  {
    OverlappedOperation operation(Api(), deviceHandle, *this, &spare_);
    DWORD error = ERROR_SUCCESS;
    const uint32_t room = style.roomForReply ? std::max(size, GetBufferSize()) : size;
    if (!operation.Prepare(room, &error)) {
      ReportError(style.name, Code(error));
      if (unprepared != nullptr) *unprepared = true;
      return -1;
    }
    if (input != nullptr && size != 0) std::memcpy(operation.data(), input, size);
    const OverlappedOperation::Ending ending =
        operation.Finish(start(operation.data(), operation.record()), waitMilliseconds);
    switch (ending.end) {
      case OverlappedOperation::End::kCompleted:
        if (ending.count > size) {
          ReportError(style.name, Code(ERROR_INVALID_DATA));
        } else {
          if (output != nullptr && ending.count != 0 && ending.count <= outputCapacity) {
            std::memcpy(output, operation.data(), ending.count);
          }
          result = static_cast<int32_t>(ending.count);
        }
        break;
      case OverlappedOperation::End::kTimedOut:
        if (ending.stillRunning) ReportUnanswered();
        if (style.timeOutReport != nullptr) {
          ReportError(style.timeOutReport, Code(style.timeOutError));
        }
        result = style.timeOutResult;
        break;
      case OverlappedOperation::End::kFailed:
      case OverlappedOperation::End::kNotStarted:
        ReportError(style.name, Code(ending.error));
        break;
    }
  }  // the event closes before the device may, when the base closes the connection
  return result;
}

}  // namespace vesk
