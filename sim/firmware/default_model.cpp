/*
 * Fills the firmware state that a simulated device starts from, and answers three small questions
 * about such a state: its code versions, the status set for a command, and its version as text.
 * The reply encoders read their fields from the model, so a value changed here shows up in what
 * the library receives. Two commands can draw on one value, which keeps their replies in
 * agreement.
 */
#include <string>

#include "sim/firmware/model.h"
#include "sim/text/dotted_decimal.h"
#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

// A text that ParseHex refuses leaves the vector empty and its error goes no further, so the
// literals below have to be valid hex in the profile's syntax.
Bytes BytesFromHex(const char* hex) {
  Bytes bytes;
  std::string error;
  ParseHex(hex, HexSyntax::kProfile, &bytes, &error);
  return bytes;
}

// Copies as many bytes as both sides hold: a shorter text leaves zeros at the end, a longer one is
// cut. The literals here have 32 digits, which gives 16 bytes.
Identifier IdentifierFromHex(const char* hex) {
  const Bytes bytes = BytesFromHex(hex);
  Identifier id{};
  for (size_t i = 0; i < id.size() && i < bytes.size(); ++i) id[i] = bytes[i];
  return id;
}

uint32_t Address(const char* text) {
  uint32_t value = 0;
  ParseIPv4(text, &value);
  return value;
}

}  // namespace

FirmwareModel DefaultFirmwareModel() {
  FirmwareModel m;
  // The first two numbers decide which commands are offered; the fourth is also the "Build" code
  // version.
  m.version = {6, 0, 3, 1120};
  // Both the size of the firmware update reply and the choice of its layout; 47 and 48 select the
  // older forms.
  m.fwuLayout = 52;
  m.fwuSku = 8;
  m.fwuSbxVersion = 3;
  m.fwuNbxVersion = 1;
  m.fwuVendor = 0;
  m.fwuLastUpdateStatus = 0;
  m.fwuHwSku = 2;
  m.fwuEnabledUpdateInterfaces = 7;
  m.fwuExtraWord = 0;

  m.interfaceVersion[0] = 1;
  m.interfaceVersion[1] = 1;
  m.biosVersion = "VSKB.1.02.0047.2009.0317";
  m.accountUser = "vesk-local";
  m.accountPassword = "Vk7#pQ2!mZ9x";
  StateBlock state;
  // GetOrvState returns this block only to a request that carries the same 16 bytes.
  state.identifier = IdentifierFromHex("00000000000000000000000000000001");
  state.data = {1, 3, 1, 1, 0};
  m.orvState.push_back(state);

  m.provisioningMode = 1;
  m.legacyMode = 0;
  // Holds until a command changes it: StartConfiguration sets 1, and both unprovision commands set
  // 0.
  m.provisioningState = 2;
  m.provisioningTlsMode = 2;
  m.ztcEnabled = 1;
  m.pid = "ABCD1234";
  m.pkiFqdnSuffix = "corp.example.com";

  m.dhcpMode = 2;
  m.localAddress = Address("192.168.0.20");
  m.subnetMask = Address("255.255.255.0");
  m.defaultGateway = Address("192.168.0.1");
  m.primaryDns = Address("192.168.0.2");
  m.secondaryDns = Address("192.168.0.3");
  m.domainName = "corp.example.com";

  // Kept as text because GetConfigServerData sends it so; GetConfigServerInfo parses it into a
  // 32-bit word.
  m.configServerAddress = "192.168.0.10";
  m.configServerPort = 8443;
  m.configServerFqdn = "provisioning.corp.example.com";

  m.networkState = 1;
  m.solEnabled = 1;
  m.iderEnabled = 1;
  m.endOfPost = 2;

  m.auditTlsMode = 0;
  m.auditSecureDns = 1;
  m.auditHostInitiated = 0;
  m.auditHashType = 2;
  m.auditHash = BytesFromHex("7c1e5a93d20b4f66a8e3c15b9d0f2e47b6a1c8d3e59f04b27a6c3e18d5f09b42");
  // Three serial numbers of 16 bytes, the last one zero. Together they are 48 bytes and fill the
  // audit record's field from offset 93 up to 141.
  m.auditCaSerials = BytesFromHex(
      "0a1b2c3d4e5f60718293a4b5c6d7e8f9"
      "1122334455667788990011223344556e"
      "00000000000000000000000000000000");
  m.auditAdditionalCaSerials = 0;
  m.auditOemDefault = 0;
  m.auditTimeValid = 1;
  m.auditServerAddress = "192.168.0.10";
  m.auditTlsStartTime = {2009, 3, 2, 17, 9, 5, 7};
  m.auditServerFqdn = "provisioning.corp.example.com";

  m.networkConnectionStatus = 0;
  m.remoteAccessStatus = 2;
  m.remoteAccessTrigger = 2;
  m.mpsHostname = "mps.corp.example.com";

  // The handles 1, 2 and 5 leave a gap, so a handle is not an index into this list. The hashes are
  // 20, 32 and 16 bytes long.
  m.certificateHashes = {
      {1, 1, 1, 1, BytesFromHex("3e2a9c71d04b58f6a1e7c39d5b0f8a2c6d4e1f93"), "Example Root CA 1"},
      {2, 1, 1, 2, BytesFromHex("a4c6e8f0123456789abcdef0fedcba98765432100f1e2d3c4b5a69788796a5b4"),
       "Example Global Root G2"},
      {5, 0, 0, 0, BytesFromHex("5f0e1d2c3b4a59687766554433221100"), "Example Legacy CA"},
  };

  m.enablerIdentifier = IdentifierFromHex("5a3c9e1047b24d8e9f61c0d2b3a49587");
  m.enablerDescription = "Remote service enabler";
  m.supportChannelIdentifier = 1;
  m.supportChannelDescription = "Service desk";
  m.serviceTypes = {{1, "Basic support"}, {2, "Proactive support"}};
  m.hostIdentifier = IdentifierFromHex("c0ffee0012344a5b8c6d7e8f90a1b2c3");
  m.authCode = "A1B2-C3D4-E5F6";
  ContractInfo contract;
  contract.identifier = "CTR-2009-0001";
  contract.serviceType = 2;
  contract.providerIdentifier = IdentifierFromHex("0d1e2f3a4b5c4d6e8f70a1b2c3d4e5f6");
  contract.displayName = "Example Service Provider";
  contract.phoneNumber = "+1 555 0100";
  contract.alternateContact = "support@example.com";
  // Sent by the first generation of the connectivity data; the status, reason and times below
  // belong to the second.
  contract.policies = {{0, 300, {}}, {2, 600, {0x01, 0x02, 0x03, 0x04}}};
  contract.status = 1;
  contract.statusReason = "Active";
  contract.hourOfDay = 9;
  contract.minuteOfHour = 30;
  contract.durationLimit = 60;
  m.contracts.push_back(contract);
  // Copied from the contract, so both replies describe the same provider.
  m.selectedProvider.serviceType = 2;
  m.selectedProvider.identifier = contract.providerIdentifier;
  m.selectedProvider.displayName = contract.displayName;
  m.selectedProvider.phoneNumber = contract.phoneNumber;
  m.selectedProvider.alternateContact = contract.alternateContact;
  return m;
}

std::vector<CodeVersionEntry> EffectiveCodeVersions(const FirmwareModel& m) {
  // The flag decides, not the list's size, so a list given as empty stays empty.
  if (m.codeVersionsGiven) return m.codeVersions;
  const std::string full = VersionText(m.version, 4);
  return {
      {"ORV", full},
      {"ORVApps", full},
      {"Flash", full},
      {"Network", full},
      {"Build", std::to_string(m.version[3])},
      {"Recovery", full},
  };
}

// A code without an entry has status 0, which the encoders take as success.
uint32_t FirmwareStatus(const FirmwareModel& m, uint32_t code) {
  const auto it = m.statuses.find(code);
  return it == m.statuses.end() ? 0 : it->second;
}

std::string VersionText(const FourPartVersion& version, uint32_t parts) {
  uint32_t values[4] = {};
  // DottedDecimal gets 32-bit values, so the parts are widened first. More than 4 parts are cut to
  // 4; for the default version, 2 parts give "6.0".
  for (uint32_t i = 0; i < 4; ++i) values[i] = version[i];
  return DottedDecimal(values, parts < 4 ? parts : 4);
}

}  // namespace vesk::sim
