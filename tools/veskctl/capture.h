// --capture: every exchange of the run, recorded at the platform seam, written out as a
// simulator profile that replays the run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/veskctl/hex.h"

namespace vesk::win32 {
class ScopedApiOverride;
}

namespace veskctl {

// What one connected client saw: each written request and what came back.
struct CapturedExchange {
  enum class Outcome {
    kReply,         // the read returned these bytes
    kWriteShort,    // the write completed with fewer bytes than the request
    kWriteTimeout,  // the write did not complete in time
    kWriteError,    // the write could not be started or completed
    kReadTimeout,   // no reply in time
    kReadEmpty,     // the read completed with no bytes
    kReadError,     // the read could not be started or completed
  };
  Bytes request;
  Outcome outcome = Outcome::kReadTimeout;
  Bytes reply;
};

struct CapturedClient {
  Bytes guid;          // 16 bytes, the platform's GUID layout
  Bytes connectReply;  // what the connect request returned
  uint32_t maxMessageLength = 0;
  std::vector<CapturedExchange> exchanges;
};

// The recording itself, independent of how the calls are intercepted.
class CaptureLog {
 public:
  void DriverVersion(const Bytes& reply) { driverVersion_ = reply; }
  // A connect request for guid answered with reply.
  void Connected(const Bytes& guid, const Bytes& reply);
  // A finished exchange on a connection to guid.
  void Exchange(const Bytes& guid, CapturedExchange exchange);

  const Bytes& driverVersion() const { return driverVersion_; }
  // Clients in the order of their first connection.
  const std::vector<CapturedClient>& clients() const { return clients_; }
  // How many replies had a secret masked.
  uint32_t maskedReplies() const { return masked_; }
  void CountMasked() { ++masked_; }
  // Some exchange could not be recorded.
  bool incomplete() const { return incomplete_; }
  void MarkIncomplete() { incomplete_ = true; }

 private:
  CapturedClient& Client(const Bytes& guid);

  Bytes driverVersion_;
  std::vector<CapturedClient> clients_;
  uint32_t masked_ = 0;
  bool incomplete_ = false;
};

// Records while it lives: installs a recording layer over the platform seam and removes it
// again on destruction.
class CaptureSession {
 public:
  // Secrets in replies are masked unless keepSecrets.
  explicit CaptureSession(bool keepSecrets);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Writes the profile; false with a one-line reason.
  bool Write(const std::string& path, std::string* error) const;
  const CaptureLog& log() const { return log_; }
  // The profile as JSON text.
  std::string ProfileText() const;

 private:
  class Recorder;
  bool keepSecrets_;
  CaptureLog log_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<vesk::win32::ScopedApiOverride> override_;
};

}  // namespace veskctl
