// A parsed device profile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/fault_script/fault_script.h"
#include "sim/firmware/model.h"

namespace vesk::sim {

struct ReplyRule {
  Bytes request;       // matches a request that starts with these bytes
  bool exact = false;  // ... or only one that equals them
  bool limited = false;
  uint32_t timesLeft = 0;  // uses left when limited
  // kReply: the read gets `reply`. Any other outcome is a fault; a read error may still say
  // what the answer queued behind it is.
  MessageEnd outcome = MessageEnd::kReply;
  Bytes reply;
  uint32_t delayMs = 0;  // how long the firmware takes to answer, on the device's clock
};

enum class ClientKind { kHostInterface, kFirmwareUpdate, kOther };

struct ClientSpec {
  Identifier guid{};
  ClientKind kind = ClientKind::kOther;
  uint32_t maxMessageLength = 4096;
  uint32_t connectReplyLength = 5;
  bool hasModel = false;
  FirmwareModel model;
  std::vector<ReplyRule> replies;
};

struct DeviceSpec {
  bool present = true;
  uint8_t driverVersion[3] = {6, 0, 0};
  uint16_t driverBuild = 1179;
  uint32_t driverVersionReplyLength = 5;
  uint32_t interfacesWithoutDetail = 0;
  bool openFails = false;
  // Played at the Win32 seam, counted from the device's loading.
  std::vector<win32::Win32Fault> win32Faults;
  // After this many replies the firmware answers nothing more, not even a connect.
  bool stops = false;
  uint32_t stopAfterReplies = 0;
  // Connection attempts (each begins with a discovery, counted from 1) whose connect
  // request is refused: how a capture replays a client that could not be created.
  std::vector<uint32_t> failedConnections;
};

struct Profile {
  std::string source;
  std::string description;
  DeviceSpec device;
  std::vector<ClientSpec> clients;
};

// Reads a profile's JSON text. On failure *error holds "<source>:<line>:<column>: <reason>"
// for text that is no JSON, or "<source>: <key path>: <reason>" for a wrong key, type or
// value.
bool ParseProfile(const std::string& text, const std::string& source, Profile* profile,
                  std::string* error);

}  // namespace vesk::sim
