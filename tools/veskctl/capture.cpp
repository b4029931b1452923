#include "tools/veskctl/capture.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>

#include "platform/vesk_driver.h"
#include "platform/watched_win32.h"
#include "protocol/wire.h"
#include "tools/veskctl/secrets.h"

namespace veskctl {

using namespace vesk::win32;
using vesk::ClientGuid;
using vesk::sim::CapturedExchange;
using vesk::sim::MessageEnd;

namespace {

bool SameClient(const ClientGuid& a, const ClientGuid& b) {
  return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

}  // namespace

void CaptureLog::Connected(const ClientGuid& client, const Bytes& reply) {
  Client(client).maxMessageLength = vesk::LoadU32(reply.data());
}

void CaptureLog::Exchange(const ClientGuid& client, CapturedExchange exchange) {
  Client(client).exchanges.push_back(std::move(exchange));
}

void CaptureLog::AttemptBegins() {
  if (attempts_ != 0 && !attemptConnected_) capture_.failedConnections.push_back(attempts_);
  ++attempts_;
  attemptConnected_ = false;
}

vesk::sim::Capture CaptureLog::capture() const {
  vesk::sim::Capture c = capture_;
  if (attempts_ != 0 && !attemptConnected_) c.failedConnections.push_back(attempts_);
  return c;
}

vesk::sim::CapturedClient& CaptureLog::Client(const ClientGuid& client) {
  for (vesk::sim::CapturedClient& c : capture_.clients) {
    if (SameClient(c.guid, client)) return c;
  }
  capture_.clients.push_back(vesk::sim::CapturedClient{client, 0, {}});
  return capture_.clients.back();
}

// Watches the device client's calls at the seam and turns them into exchanges. It only
// observes, through the watching decorator made from the call list.
//
// An operation is identified by its OVERLAPPED from its start to the closing of its event,
// which the device client does last for every operation it starts or fails to start.
class CaptureSession::Recorder {
 public:
  static constexpr uint32_t kWatchedBefore =
      CallBit(Call::kSetupDiGetClassDevsW) | CallBit(Call::kDeviceIoControl) |
      CallBit(Call::kWriteFile) | CallBit(Call::kReadFile) | CallBit(Call::kCloseHandle);
  static constexpr uint32_t kWatchedAfter =
      CallBit(Call::kWaitForSingleObject) | CallBit(Call::kGetOverlappedResult);

  Recorder(CaptureLog& log, bool keepSecrets)
      : log_(log), keepSecrets_(keepSecrets), seam_(Api(), *this), override_(seam_) {}

  // Every connection attempt of the device client starts with a discovery; one that
  // connects no client is replayed as a refused connect, whatever failed in it.
  void Before(CallTag<Call::kSetupDiGetClassDevsW>, const GUID*, const WCHAR*, HWND, DWORD) {
    if (!paused_) log_.AttemptBegins();
  }

  void Pause(bool paused) { paused_ = paused; }

  void Before(CallTag<Call::kDeviceIoControl>, HANDLE device, DWORD controlCode, void* input,
              DWORD inputSize, void* output, DWORD outputSize, DWORD*, OVERLAPPED* overlapped) {
    Record([&] {
      if (overlapped == nullptr) return;
      Operation& op = Start(overlapped, Kind::kControl, device);
      op.controlCode = controlCode;
      if (input != nullptr) {
        const uint8_t* in = static_cast<const uint8_t*>(input);
        op.bytes.assign(in, in + inputSize);
      }
      op.buffer = static_cast<uint8_t*>(output);
      op.size = output != nullptr ? outputSize : 0;
    });
  }

  void Before(CallTag<Call::kWriteFile>, HANDLE file, const void* buffer, DWORD size, DWORD*,
              OVERLAPPED* overlapped) {
    Record([&] {
      if (overlapped == nullptr) return;
      Operation& op = Start(overlapped, Kind::kWrite, file);
      if (buffer != nullptr) {
        const uint8_t* in = static_cast<const uint8_t*>(buffer);
        op.bytes.assign(in, in + size);
      }
      op.size = size;
    });
  }

  void Before(CallTag<Call::kReadFile>, HANDLE file, void* buffer, DWORD size, DWORD*,
              OVERLAPPED* overlapped) {
    Record([&] {
      if (overlapped == nullptr) return;
      Operation& op = Start(overlapped, Kind::kRead, file);
      op.buffer = static_cast<uint8_t*>(buffer);
      op.size = buffer != nullptr ? size : 0;
    });
  }

  void After(CallTag<Call::kWaitForSingleObject>, DWORD result, HANDLE handle, DWORD) {
    // The device client gives up on an operation whose wait times out, whatever the
    // cancellation that follows collects.
    if (result == WAIT_TIMEOUT) {
      if (Operation* op = ByEvent(handle)) op->timedOut = true;
    }
  }

  void After(CallTag<Call::kGetOverlappedResult>, BOOL result, HANDLE, OVERLAPPED* overlapped,
             DWORD* bytesTransferred, BOOL) {
    Record([&] {
      auto it = operations_.find(overlapped);
      // The first fetch decides, as it does for the device client: a FALSE (also one that
      // only says "still running") fails the operation, whatever settling it collects later.
      if (it == operations_.end() || it->second.finished || it->second.timedOut) return;
      if (result && bytesTransferred != nullptr) {
        Finish(it->second, Result::kDone, *bytesTransferred);
      } else {
        Finish(it->second, Result::kFailed, 0);
      }
    });
  }

  void Before(CallTag<Call::kCloseHandle>, HANDLE handle) {
    Record([&] {
      for (auto it = operations_.begin(); it != operations_.end();) {
        if (it->second.event != handle) {
          ++it;
          continue;
        }
        Operation& op = it->second;
        if (!op.finished) Finish(op, op.timedOut ? Result::kTimedOut : Result::kFailed, 0);
        it = operations_.erase(it);
      }
      clientOf_.erase(handle);
      requestOf_.erase(handle);
    });
  }

 private:
  // The device client cannot take an exception from its platform calls: a recording that
  // runs out of memory is marked incomplete instead, and the run goes on.
  template <typename Body>
  void Record(Body body) {
    if (paused_) return;
    try {
      body();
    } catch (...) {
      log_.MarkIncomplete();
    }
  }

  enum class Kind { kControl, kWrite, kRead };
  enum class Result { kDone, kFailed, kTimedOut };

  struct Operation {
    Kind kind = Kind::kRead;
    HANDLE device = nullptr;
    HANDLE event = nullptr;
    DWORD controlCode = 0;
    Bytes bytes;                // a control request's input, a write's message
    uint8_t* buffer = nullptr;  // a control request's output, a read's buffer
    DWORD size = 0;
    bool timedOut = false;
    bool finished = false;
  };

  Operation& Start(OVERLAPPED* overlapped, Kind kind, HANDLE device) {
    Operation& op = operations_[overlapped];
    op = Operation{};
    op.kind = kind;
    op.device = device;
    op.event = overlapped->hEvent;
    return op;
  }

  Operation* ByEvent(HANDLE event) {
    for (auto& entry : operations_) {
      if (entry.second.event == event && !entry.second.finished) return &entry.second;
    }
    return nullptr;
  }

  void Finish(Operation& op, Result result, DWORD count) {
    op.finished = true;
    switch (op.kind) {
      case Kind::kControl:
        FinishControl(op, result, count);
        break;
      case Kind::kWrite:
        FinishWrite(op, result, count);
        break;
      case Kind::kRead:
        FinishRead(op, result, count);
        break;
    }
  }

  void FinishControl(const Operation& op, Result result, DWORD count) {
    if (result != Result::kDone || op.buffer == nullptr || count > op.size) return;
    const Bytes reply(op.buffer, op.buffer + count);
    if (op.controlCode == vesk::kIoctlDriverVersion) {
      log_.DriverVersion(reply);
    } else if (op.controlCode == vesk::kIoctlConnectClient &&
               op.bytes.size() == vesk::kClientGuidLength &&
               reply.size() == vesk::kControlReplyLength) {
      // A refused or short connect leaves the client out, so that the replay refuses it too.
      ClientGuid client{};
      std::copy(op.bytes.begin(), op.bytes.end(), client.bytes);
      clientOf_[op.device] = client;
      log_.Connected(client, reply);
      log_.AttemptConnected();
    }
  }

  void FinishWrite(const Operation& op, Result result, DWORD count) {
    auto client = clientOf_.find(op.device);
    if (client == clientOf_.end()) return;
    if (result == Result::kDone && count == op.size) {
      requestOf_[op.device] = op.bytes;  // the read that follows completes the exchange
      return;
    }
    CapturedExchange exchange;
    exchange.request = op.bytes;
    // A write that ends with no bytes closes the transport as a time-out does.
    if (result == Result::kTimedOut || (result == Result::kDone && count == 0)) {
      exchange.answer.outcome = MessageEnd::kWriteTimeout;
    } else if (result == Result::kDone && count < op.size) {
      exchange.answer.outcome = MessageEnd::kWriteShort;
    } else {
      exchange.answer.outcome = MessageEnd::kWriteError;
    }
    log_.Exchange(client->second, std::move(exchange));
  }

  void FinishRead(const Operation& op, Result result, DWORD count) {
    auto client = clientOf_.find(op.device);
    auto request = requestOf_.find(op.device);
    if (client == clientOf_.end() || request == requestOf_.end()) return;
    CapturedExchange exchange;
    exchange.request = std::move(request->second);
    requestOf_.erase(request);
    if (result == Result::kTimedOut) {
      exchange.answer.outcome = MessageEnd::kReadTimeout;
    } else if (result == Result::kFailed || count > op.size || op.buffer == nullptr) {
      exchange.answer.outcome = MessageEnd::kReadError;
    } else if (count == 0) {
      exchange.answer.outcome = MessageEnd::kReadEmpty;
    } else {
      exchange.answer.outcome = MessageEnd::kReply;
      exchange.answer.reply.assign(op.buffer, op.buffer + count);
      if (!keepSecrets_ && MaskSecretInReply(&exchange.answer.reply)) log_.CountMasked();
    }
    log_.Exchange(client->second, std::move(exchange));
  }

  CaptureLog& log_;
  bool keepSecrets_;
  bool paused_ = false;
  std::map<OVERLAPPED*, Operation> operations_;
  std::map<HANDLE, ClientGuid> clientOf_;  // connected device handles and their client
  std::map<HANDLE, Bytes> requestOf_;      // a written request awaiting its read
  WatchedWin32<Recorder> seam_;
  ScopedApiOverride override_;
};

CaptureSession::CaptureSession(bool keepSecrets)
    : keepSecrets_(keepSecrets), recorder_(std::make_unique<Recorder>(log_, keepSecrets)) {}

CaptureSession::~CaptureSession() = default;

void CaptureSession::Pause(bool paused) {
  recorder_->Pause(paused);
}

std::string CaptureSession::ProfileText() const {
  vesk::sim::Capture capture = log_.capture();
  capture.description = "Captured by veskctl";
  capture.comment = keepSecrets_
                        ? "Captured with --show-secrets: the account password and the "
                          "authorisation code in the replies are in the clear."
                        : "The account password and the authorisation code in the replies were "
                          "masked before they were written: the password as \"********\", "
                          "each character of the code as \"*\".";
  return vesk::sim::WriteCapturedProfile(capture);
}

}  // namespace veskctl
