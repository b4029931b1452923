// The simulated firmware's state, and the replies that the host-interface (XOLT) and the
// firmware-update clients build from it. The encoders follow the firmware's wire layouts
// field by field; they share nothing with the library's decoders, so each side checks the
// other.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/device.h"

namespace vesk::sim {

using Identifier = std::array<uint8_t, 16>;
// major.minor.hotfix.build
using FourPartVersion = std::array<uint16_t, 4>;

struct CodeVersionEntry {
  std::string name;     // at most 20 characters
  std::string version;  // at most 20 characters
};

struct StateBlock {
  Identifier identifier{};
  Bytes data;  // at most 5 items
};

struct FirmwareTimeValue {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct CertificateHashEntry {
  uint32_t handle = 0;
  uint32_t isDefault = 0;
  uint32_t isActive = 0;
  uint8_t algorithm = 0;
  Bytes hash;  // at most 64 bytes
  std::string name;
};

struct ServiceTypeInfo {
  uint32_t identifier = 0;
  std::string description;
};

struct PolicyInfo {
  uint32_t type = 0;
  uint32_t idleTimeout = 0;
  Bytes extendedData;  // at most 32 bytes
};

struct ContractInfo {
  std::string identifier;
  uint32_t serviceType = 0;
  Identifier providerIdentifier{};
  std::string displayName;
  std::string phoneNumber;
  std::string alternateContact;
  std::vector<PolicyInfo> policies;  // the first generation's view, at most 3
  uint32_t status = 0;               // the second generation's view from here on
  std::string statusReason;
  uint32_t hourOfDay = 0;
  uint32_t minuteOfHour = 0;
  uint32_t durationLimit = 0;
};

struct ServiceProviderInfo {
  uint32_t serviceType = 0;
  Identifier identifier{};
  std::string displayName;
  std::string phoneNumber;
  std::string alternateContact;
};

// Texts are byte strings. Every limit noted here is enforced when a profile is read, so the
// encoders can rely on it.
struct FirmwareModel {
  FourPartVersion version{};
  bool fwVersionGiven = false;
  FourPartVersion fwVersion{};  // the firmware-update reply's firmware version

  // Firmware-update version reply.
  uint32_t fwuLayout = 52;  // 52, 48 or 47 bytes
  uint32_t fwuSku = 0;
  uint32_t fwuSbxVersion = 0;
  uint32_t fwuNbxVersion = 0;
  uint32_t fwuVendor = 0;
  uint32_t fwuLastUpdateStatus = 0;
  uint32_t fwuHwSku = 0;
  uint16_t fwuEnabledUpdateInterfaces = 0;
  uint16_t fwuExtraWord = 0;

  uint8_t interfaceVersion[2] = {1, 1};
  std::string biosVersion;  // at most 64 characters
  bool codeVersionsGiven = false;
  std::vector<CodeVersionEntry> codeVersions;  // at most 10
  std::string accountUser;                     // at most 32 characters
  std::string accountPassword;                 // at most 32 characters
  std::vector<StateBlock> orvState;

  uint32_t provisioningMode = 0;
  uint32_t legacyMode = 0;
  uint32_t provisioningState = 0;
  uint32_t provisioningTlsMode = 0;
  uint32_t ztcEnabled = 0;
  std::string pid;            // at most 8 characters
  std::string pkiFqdnSuffix;  // at most 256 characters

  uint32_t dhcpMode = 0;
  uint32_t localAddress = 0;
  uint32_t subnetMask = 0;
  uint32_t defaultGateway = 0;
  uint32_t primaryDns = 0;
  uint32_t secondaryDns = 0;
  std::string domainName;  // at most 256 characters

  std::string configServerAddress;  // at most 46 characters; its IPv4 form when it has one
  uint16_t configServerPort = 0;
  std::string configServerFqdn;  // at most 256 characters

  uint32_t networkState = 0;
  uint32_t solEnabled = 0;
  uint32_t iderEnabled = 0;
  uint8_t endOfPost = 0;

  // The setup audit record; the ORV and VREL forms differ only in the server address.
  uint8_t auditTlsMode = 0;
  uint32_t auditSecureDns = 0;
  uint32_t auditHostInitiated = 0;
  uint32_t auditHashType = 0;
  Bytes auditHash;       // at most 64 bytes
  Bytes auditCaSerials;  // at most 48 bytes
  uint32_t auditAdditionalCaSerials = 0;
  uint32_t auditOemDefault = 0;
  uint32_t auditTimeValid = 0;
  std::string auditServerAddress;  // at most 46 characters
  FirmwareTimeValue auditTlsStartTime;
  std::string auditServerFqdn;  // at most 256 characters

  uint32_t networkConnectionStatus = 0;
  uint32_t remoteAccessStatus = 0;
  uint32_t remoteAccessTrigger = 0;
  std::string mpsHostname;  // at most 256 characters

  std::vector<CertificateHashEntry> certificateHashes;  // at most 32

  Identifier enablerIdentifier{};
  std::string enablerDescription;  // connectivity texts: at most 256 characters each
  uint32_t supportChannelIdentifier = 0;
  std::string supportChannelDescription;
  std::vector<ServiceTypeInfo> serviceTypes;  // at most 3
  Identifier hostIdentifier{};
  std::string authCode;
  std::vector<ContractInfo> contracts;  // at most 1
  ServiceProviderInfo selectedProvider;

  // A firmware status other than 0, by command code (catalogue codes; 0x10000000 for the
  // firmware-update version query).
  std::map<uint32_t, uint32_t> statuses;
};

// The state of the built-in default firmware: a provisioned 6.0.3.1120 with realistic values.
FirmwareModel DefaultFirmwareModel();

// The code-version entries the model reports: the given ones, or by default "ORV",
// "ORVApps" and four more that follow the model's version.
std::vector<CodeVersionEntry> EffectiveCodeVersions(const FirmwareModel& model);

// The status the model gives a command, by its catalogue code: 0 unless the profile set
// another.
uint32_t FirmwareStatus(const FirmwareModel& model, uint32_t code);

// The first parts of a version, dotted ("6.0" for two, "6.0.3.1120" for four).
std::string VersionText(const FourPartVersion& version, uint32_t parts);

}  // namespace vesk::sim
