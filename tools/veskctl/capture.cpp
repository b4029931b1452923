#include "tools/veskctl/capture.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/vesk_driver.h"
#include "platform/win32_api.h"
#include "protocol/wire.h"
#include "sim/profile/writer.h"
#include "sim/text/hex.h"
#include "tools/veskctl/secrets.h"

namespace veskctl {

using namespace vesk::win32;
using json = nlohmann::ordered_json;

void CaptureLog::Connected(const Bytes& guid, const Bytes& reply) {
  CapturedClient& client = Client(guid);
  client.connectReply = reply;
  if (reply.size() >= 4) client.maxMessageLength = vesk::LoadU32(reply.data());
}

void CaptureLog::Exchange(const Bytes& guid, CapturedExchange exchange) {
  Client(guid).exchanges.push_back(std::move(exchange));
}

CapturedClient& CaptureLog::Client(const Bytes& guid) {
  for (CapturedClient& client : clients_) {
    if (client.guid == guid) return client;
  }
  clients_.push_back(CapturedClient{guid, {}, 0, {}});
  return clients_.back();
}

// Watches the device client's calls and turns them into exchanges. It only observes: every
// call is forwarded unchanged, and nothing of the inner instance is called in between, so
// the caller's GetLastError still sees the forwarded call's error.
//
// An operation is identified by its OVERLAPPED from its start to the closing of its event,
// which the device client does last for every operation it starts or fails to start.
class CaptureSession::Recorder : public ForwardingWin32 {
 public:
  Recorder(Win32Api& inner, CaptureLog& log, bool keepSecrets)
      : ForwardingWin32(inner), log_(log), keepSecrets_(keepSecrets) {}

  BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize, void* output,
                       DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped) override {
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
    return inner().DeviceIoControl(device, controlCode, input, inputSize, output, outputSize,
                                   bytesReturned, overlapped);
  }

  BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten,
                 OVERLAPPED* overlapped) override {
    Record([&] {
      if (overlapped == nullptr) return;
      Operation& op = Start(overlapped, Kind::kWrite, file);
      if (buffer != nullptr) {
        const uint8_t* in = static_cast<const uint8_t*>(buffer);
        op.bytes.assign(in, in + size);
      }
      op.size = size;
    });
    return inner().WriteFile(file, buffer, size, bytesWritten, overlapped);
  }

  BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead,
                OVERLAPPED* overlapped) override {
    Record([&] {
      if (overlapped == nullptr) return;
      Operation& op = Start(overlapped, Kind::kRead, file);
      op.buffer = static_cast<uint8_t*>(buffer);
      op.size = buffer != nullptr ? size : 0;
    });
    return inner().ReadFile(file, buffer, size, bytesRead, overlapped);
  }

  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override {
    const DWORD result = inner().WaitForSingleObject(handle, milliseconds);
    // The device client gives up on an operation whose wait times out, whatever the
    // cancellation that follows collects.
    if (result == WAIT_TIMEOUT) {
      if (Operation* op = ByEvent(handle)) op->timedOut = true;
    }
    return result;
  }

  BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                           BOOL wait) override {
    const BOOL result = inner().GetOverlappedResult(file, overlapped, bytesTransferred, wait);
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
    return result;
  }

  BOOL CloseHandle(HANDLE handle) override {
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
    return inner().CloseHandle(handle);
  }

 private:
  // The device client cannot take an exception from its platform calls: a recording that
  // runs out of memory is marked incomplete instead, and the run goes on.
  template <typename Body>
  void Record(Body body) {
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
      clientOf_[op.device] = op.bytes;
      log_.Connected(op.bytes, reply);
    }
  }

  void FinishWrite(const Operation& op, Result result, DWORD count) {
    auto client = clientOf_.find(op.device);
    if (client == clientOf_.end()) return;
    CapturedExchange exchange;
    exchange.request = op.bytes;
    if (result == Result::kDone && count == op.size) {
      requestOf_[op.device] = op.bytes;  // the read that follows completes the exchange
      return;
    }
    // A write that ends with no bytes closes the transport as a time-out does.
    if (result == Result::kTimedOut || (result == Result::kDone && count == 0)) {
      exchange.outcome = CapturedExchange::Outcome::kWriteTimeout;
    } else if (result == Result::kDone && count < op.size) {
      exchange.outcome = CapturedExchange::Outcome::kWriteShort;
    } else {
      exchange.outcome = CapturedExchange::Outcome::kWriteError;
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
      exchange.outcome = CapturedExchange::Outcome::kReadTimeout;
    } else if (result == Result::kFailed || count > op.size || op.buffer == nullptr) {
      exchange.outcome = CapturedExchange::Outcome::kReadError;
    } else if (count == 0) {
      exchange.outcome = CapturedExchange::Outcome::kReadEmpty;
    } else {
      exchange.outcome = CapturedExchange::Outcome::kReply;
      exchange.reply.assign(op.buffer, op.buffer + count);
      if (!keepSecrets_ && MaskSecretInReply(&exchange.reply)) log_.CountMasked();
    }
    log_.Exchange(client->second, std::move(exchange));
  }

  CaptureLog& log_;
  bool keepSecrets_;
  std::map<OVERLAPPED*, Operation> operations_;
  std::map<HANDLE, Bytes> clientOf_;   // connected device handles and their client GUID
  std::map<HANDLE, Bytes> requestOf_;  // a written request awaiting its read
};

CaptureSession::CaptureSession(bool keepSecrets)
    : keepSecrets_(keepSecrets),
      recorder_(std::make_unique<Recorder>(Api(), log_, keepSecrets)),
      override_(std::make_unique<ScopedApiOverride>(*recorder_)) {}

CaptureSession::~CaptureSession() {
  override_.reset();
}

namespace {

vesk::sim::Fault FaultOf(CapturedExchange::Outcome outcome) {
  using Outcome = CapturedExchange::Outcome;
  using vesk::sim::Fault;
  switch (outcome) {
    case Outcome::kReply:
      return Fault::kNone;
    case Outcome::kWriteShort:
      return Fault::kShortWrite;
    case Outcome::kWriteTimeout:
      return Fault::kWriteTimeout;
    case Outcome::kWriteError:
      return Fault::kWriteError;
    case Outcome::kReadTimeout:
      return Fault::kTimeout;
    case Outcome::kReadEmpty:
      return Fault::kEmptyRead;
    case Outcome::kReadError:
      return Fault::kReadError;
  }
  return Fault::kReadError;
}

}  // namespace

std::string CaptureSession::ProfileText() const {
  std::vector<vesk::sim::CapturedExchange> exchanges;
  for (const CapturedClient& client : log_.clients()) {
    vesk::ClientGuid guid{};
    std::copy(client.guid.begin(), client.guid.end(), guid.bytes);
    for (const CapturedExchange& x : client.exchanges) {
      exchanges.push_back(
          vesk::sim::CapturedExchange{guid, x.request, FaultOf(x.outcome), x.reply});
    }
  }
  vesk::sim::CaptureOptions options;
  options.description = "Captured by veskctl";
  const std::string written = vesk::sim::WriteCapturedProfile(exchanges, options);
  const json body = json::parse(written);

  // What the writer leaves at its defaults is filled in from what the device really said.
  json profile;
  profile["description"] = body.value("description", options.description);
  profile["comment"] = keepSecrets_
                           ? "Captured with --show-secrets: the account password and the "
                             "authorisation code in the replies are in the clear."
                           : "The account password and the authorisation code in the replies were "
                             "replaced by \"********\" before they were written.";
  json device = body.value("device", json::object());
  const Bytes& version = log_.driverVersion();
  if (version.size() == vesk::kControlReplyLength) {
    device["driver_version"] = {version[0], version[1], version[2], vesk::LoadU16(&version[3])};
  }
  profile["device"] = device;
  json clients = body.value("clients", json::object());
  for (const CapturedClient& client : log_.clients()) {
    json& entry = clients[vesk::sim::GuidToCanonical(client.guid.data())];
    if (!entry.contains("replies")) entry["replies"] = json::array();
    entry["max_message_length"] = client.maxMessageLength;
  }
  profile["clients"] = clients;
  return profile.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool CaptureSession::Write(const std::string& path, std::string* error) const {
  if (log_.incomplete()) {
    *error = path + ": not written, the recording ran out of memory";
    return false;
  }
  std::string text;
  try {
    text = ProfileText();
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return false;
  }
  return vesk::sim::WriteTextFile(path, text, error);
}

}  // namespace veskctl
