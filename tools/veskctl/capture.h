// --capture: every exchange of the run, recorded at the platform seam, written out as a
// simulator profile that replays the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/profile/writer.h"

namespace vesk::win32 {
class ScopedApiOverride;
}

namespace veskctl {

using Bytes = std::vector<uint8_t>;

// The recording itself, independent of how the calls are intercepted.
class CaptureLog {
 public:
  void DriverVersion(const Bytes& reply) { capture_.driverVersion = reply; }
  // A connect request for the client answered with its 5-byte reply.
  void Connected(const vesk::ClientGuid& client, const Bytes& reply);
  // A finished exchange on a connection to the client.
  void Exchange(const vesk::ClientGuid& client, vesk::sim::CapturedExchange exchange);

  // Clients in the order of their first connection.
  // With the last attempt, when it connected no client, among the failed ones.
  vesk::sim::Capture capture() const;
  // How many replies had a secret masked.
  uint32_t maskedReplies() const { return masked_; }
  void CountMasked() { ++masked_; }
  // A connection attempt begins (each begins with a discovery), and one connected.
  void AttemptBegins();
  void AttemptConnected() { attemptConnected_ = true; }
  // Some exchange could not be recorded.
  bool incomplete() const { return incomplete_; }
  void MarkIncomplete() { incomplete_ = true; }

 private:
  vesk::sim::CapturedClient& Client(const vesk::ClientGuid& client);

  vesk::sim::Capture capture_;
  uint32_t attempts_ = 0;
  bool attemptConnected_ = false;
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
  // While paused, the tool's own connections are not recorded: a replay would not make them.
  void Pause(bool paused);
  // The profile as JSON text.
  std::string ProfileText() const;

 private:
  class Recorder;
  bool keepSecrets_;
  CaptureLog log_;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace veskctl
