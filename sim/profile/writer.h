// Turning captured exchanges into a profile that replays them: each request gets a reply
// rule that matches it exactly and answers with what was captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/profile/faults.h"
#include "protocol/client_guids.h"

namespace vesk::sim {

struct CapturedExchange {
  ClientGuid client{};
  Bytes request;
  Fault fault = Fault::kNone;  // kNone: the read that followed returned `reply`
  Bytes reply;
};

struct CaptureOptions {
  std::string description;
  uint32_t maxMessageLength = 4096;  // of every client in the capture
};

// The profile's JSON text. Clients appear in the order of their first exchange. A request
// captured several times replays its answers in capture order, each once, and the last one
// from then on.
std::string WriteCapturedProfile(const std::vector<CapturedExchange>& exchanges,
                                 const CaptureOptions& options);

// Writes text to the file at path, replacing it; false with *error ("<path>: <reason>").
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

// The same, written to a file; false with *error ("<path>: <reason>") when it cannot be.
bool WriteCapturedProfileFile(const std::string& path,
                              const std::vector<CapturedExchange>& exchanges,
                              const CaptureOptions& options, std::string* error);

}  // namespace vesk::sim
