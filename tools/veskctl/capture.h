// --capture: every exchange of the run, recorded at the platform seam, written out as a
// simulator profile that replays the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/profile/writer.h"
#include "tools/veskctl/hex.h"

namespace vesk::win32 {
class ScopedApiOverride;
}

namespace veskctl {

// The recording itself, independent of how the calls are intercepted.
class CaptureLog {
 public:
  void DriverVersion(const Bytes& reply) { capture_.driverVersion = reply; }
  // A connect request for the client answered with its 5-byte reply.
  void Connected(const vesk::ClientGuid& client, const Bytes& reply);
  // A finished exchange on a connection to the client.
  void Exchange(const vesk::ClientGuid& client, vesk::sim::CapturedExchange exchange);

  // Clients in the order of their first connection.
  const vesk::sim::Capture& capture() const { return capture_; }
  // How many replies had a secret masked.
  uint32_t maskedReplies() const { return masked_; }
  void CountMasked() { ++masked_; }
  // Some exchange could not be recorded.
  bool incomplete() const { return incomplete_; }
  void MarkIncomplete() { incomplete_ = true; }

 private:
  vesk::sim::CapturedClient& Client(const vesk::ClientGuid& client);

  vesk::sim::Capture capture_;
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

  const CaptureLog& log() const { return log_; }
  // The profile as JSON text.
  std::string ProfileText() const;

 private:
  class Recorder;
  bool keepSecrets_;
  CaptureLog log_;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace veskctl
