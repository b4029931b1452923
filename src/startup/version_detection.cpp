#include "startup/version_detection.h"

#include <memory>
#include <sstream>

#include "commands/host_commands.h"
#include "framework/vesk_command.h"
#include "fwu/fwu_commands.h"
#include "protocol/status.h"
#include "transport/platform_transport.h"
#include "transport/transport.h"

namespace vesk {

std::string detectedVersionText;

namespace {

// Reads "major.minor.hotfix" the way a formatted stream does: each number skips leading
// white space, one character separates them, and the first failed read fails the rest.
void ParseVersion(const std::string& piece, uint32_t* mask, std::string* text) {
  std::istringstream in(piece);
  // A stream read that fails stores 0 or the maximum; the version keeps what it had.
  unsigned int numbers[3] = {0, 0, 0};
  bool complete = true;
  for (unsigned int i = 0; i < 3 && complete; ++i) {
    char separator = 0;
    if (i != 0) in >> separator;
    unsigned int value = 0;
    in >> value;
    complete = !in.fail();
    if (complete) numbers[i] = value;
  }
  *text = complete ? std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                         std::to_string(numbers[2])
                   : std::string();
  *mask = VersionToMask(static_cast<uint8_t>(numbers[0] & 0xFF),
                        static_cast<uint8_t>(numbers[1] & 0xFF));
}

// Runs one probe on a short-lived transport of its own; true when the probe named a
// version.
bool Probe(const ClientGuid& guid, uint32_t (*read)(VESK*, uint32_t*, std::string*)) {
  std::unique_ptr<VESK> transport(NewPlatformTransport(guid, false));
  if (!transport) return false;
  bool failed = true;
  if (transport->Init()) {
    detectedVersionMask = kAnyVersionMask;
    failed = read(transport.get(), &detectedVersionMask, &detectedVersionText) != kStatusSuccess;
  } else {
    transport->Deinit();
  }
  return !failed && detectedVersionMask != 0;
}

}  // namespace

void DetectFirmwareVersion() {
  try {
    if (Probe(kFirmwareUpdateClientGuid, ReadVersionFromFwuVersion)) return;
    if (Probe(kXoltClientGuid, ReadVersionFromCodeVersions)) return;
  } catch (...) {
    // Out of memory while parsing: treated as no version found.
  }
  detectedVersionMask = kAnyVersionMask;
  detectedVersionText.clear();
}

void ForgetDetectedVersion() {
  detectedVersionMask = kAnyVersionMask;
  std::string().swap(detectedVersionText);
}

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
  ParseVersion(rendered.substr(at + kLabel.size(), 15), mask, text);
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
  ParseVersion(rendered.substr(at + skip), mask, text);
  return kStatusSuccess;
}

uint32_t GetFirmwareVersionMask() {
  return detectedVersionMask;
}
std::string GetFirmwareVersionString() {
  return detectedVersionText;
}

}  // namespace vesk
