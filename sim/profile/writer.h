// Turning a capture into a profile that replays it: each request gets a reply rule that
// matches it exactly and answers with what was captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/client_guids.h"
#include "sim/device.h"

namespace vesk::sim {

// One message written to a client and how the exchange ended.
struct CapturedExchange {
  Bytes request;
  Exchange answer;
};

struct CapturedClient {
  ClientGuid guid{};
  uint32_t maxMessageLength = 4096;
  std::vector<CapturedExchange> exchanges;
};

struct Capture {
  std::string description;  // empty: none
  std::string comment;      // a note for people; empty: none
  Bytes driverVersion;      // the driver-version reply, written when it is whole (5 bytes)
  // Connection attempts, counted from 1 at each discovery, that connected no client.
  std::vector<uint32_t> failedConnections;
  std::vector<CapturedClient> clients;
};

// The profile's JSON text. Clients appear in the capture's order, each with its own maximum
// message length. A request captured several times for a client replays its answers in
// capture order, each once, and the last one from then on.
std::string WriteCapturedProfile(const Capture& capture);

// The same, written to a file; false with *error ("<path>: <reason>") when it cannot be.
bool WriteCapturedProfileFile(const std::string& path, const Capture& capture, std::string* error);

// Writes text to the file at path, replacing it; false with *error ("<path>: <reason>").
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace vesk::sim
