#include "startup/version_detection.h"

#include <memory>

#include "commands/host_commands.h"
#include "framework/vesk_command.h"
#include "fwu/fwu_commands.h"
#include "protocol/status.h"
#include "transport/transport.h"
#include "transport/unanswered.h"
#include "transport/vesk_win.h"

namespace vesk {

namespace {

// The white space a formatted stream skips in the C locale.
bool IsStreamSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One unsigned number as a formatted stream reads it in the C locale: white space skipped,
// an optional sign (a minus negates, modulo 2^32), decimal digits. False when no digit comes
// or the number does not fit 32 bits; *at is then of no further use.
bool ReadNumber(const std::string& s, size_t* at, uint32_t* out) {
  size_t i = *at;
  while (i < s.size() && IsStreamSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t value = 0;
  const size_t first = i;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(s[i] - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  if (i == first) return false;
  *at = i;
  *out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value))
                  : static_cast<uint32_t>(value);
  return true;
}

// One character after white space, as a stream reads a char.
bool ReadSeparator(const std::string& s, size_t* at) {
  while (*at < s.size() && IsStreamSpace(s[*at])) ++*at;
  if (*at == s.size()) return false;
  ++*at;
  return true;
}

}  // namespace

void ParseVersionText(const std::string& piece, uint32_t* mask, std::string* text) {
  // A read that fails leaves its number as it was, and every later read fails too.
  uint32_t numbers[3] = {0, 0, 0};
  bool complete = true;
  size_t at = 0;
  for (int i = 0; i < 3 && complete; ++i) {
    uint32_t value = 0;
    complete = (i == 0 || ReadSeparator(piece, &at)) && ReadNumber(piece, &at, &value);
    if (complete) numbers[i] = value;
  }
  *text = complete ? std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                         std::to_string(numbers[2])
                   : std::string();
  *mask = VersionToMask(static_cast<uint8_t>(numbers[0] & 0xFF),
                        static_cast<uint8_t>(numbers[1] & 0xFF));
}

namespace {

// Runs one probe on a short-lived transport of its own; true when the probe named a
// version. A client that has left a request of this call unanswered is not probed again:
// it would only make the call wait as long once more.
bool Probe(const ClientGuid& guid, uint32_t (*read)(VESK*, uint32_t*, std::string*)) {
  if (ClientUnanswered(guid)) return false;
  std::unique_ptr<VESK> transport(NewPlatformTransport(guid, false));
  if (!transport) return false;
  bool failed = true;
  if (transport->Init()) {
    detectedVersion.mask = kAnyVersionMask;
    failed = read(transport.get(), &detectedVersion.mask, &detectedVersion.text) != kStatusSuccess;
  } else {
    transport->Deinit();
  }
  return !failed && detectedVersion.mask != 0;
}

}  // namespace

void DetectFirmwareVersion() {
  try {
    if (Probe(kFirmwareUpdateClientGuid, ReadVersionFromFwuVersion)) return;
    if (Probe(kXoltClientGuid, ReadVersionFromCodeVersions)) return;
  } catch (...) {
    // Out of memory while parsing: treated as no version found.
  }
  detectedVersion.mask = kAnyVersionMask;
  detectedVersion.text.clear();
}

void ForgetDetectedVersion() {
  detectedVersion.mask = kAnyVersionMask;
  std::string().swap(detectedVersion.text);
}

// Both probes read the version from the command's rendered text rather than from its reply:
// the command has already chosen among the reply layouts (the firmware-update record in each
// of its sizes, ORV or ORVApps), so detection sees the very version the command shows, and a
// layout the command learns needs nothing here.
uint32_t ReadVersionFromFwuVersion(VESK* transport, uint32_t* mask, std::string* text) {
  FwuGetVersion command(transport);
  const uint32_t status = command.Execute(nullptr, 0);
  if (status != kStatusSuccess) {
    *mask = 0;
    return status;
  }
  static const std::string kLabel = "CodeVersion = ";
  const std::string rendered = command.GetResponseText();
  const size_t at = rendered.find(kLabel);
  if (at == std::string::npos) {
    *mask = 0;
    return kStatusSuccess;
  }
  ParseVersionText(rendered.substr(at + kLabel.size(), 15), mask, text);
  return kStatusSuccess;
}

uint32_t ReadVersionFromCodeVersions(VESK* transport, uint32_t* mask, std::string* text) {
  std::unique_ptr<VESKCommand> command(CreateHostInterfaceCommand(Row::GetCodeVersions, transport));
  if (!command) {
    *mask = 0;
    return kStatusFailure;
  }
  const uint32_t status = command->Execute(nullptr, 0);
  if (status != kStatusSuccess) {
    *mask = 0;
    return status;
  }
  const std::string rendered = command->GetResponseText();
  size_t at = rendered.find("ORV = ");
  size_t skip = 5;
  if (at == std::string::npos) {
    at = rendered.find("ORVApps = ");
    skip = 10;
  }
  if (at == std::string::npos) return kStatusFailure;
  ParseVersionText(rendered.substr(at + skip), mask, text);
  return kStatusSuccess;
}

uint32_t GetFirmwareVersionMask() {
  return detectedVersion.mask;
}
std::string GetFirmwareVersionString() {
  return detectedVersion.text;
}

}  // namespace vesk
