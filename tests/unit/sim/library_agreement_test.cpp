// The simulated firmware against the library's own decoders: each side was written from the
// wire layouts alone, so each checks the other.
#include <gtest/gtest.h>

#include <memory>

#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/status.h"
#include "startup/version_detection.h"
#include "tests/support/scripted_transport.h"
#include "tests/support/served_device.h"
#include "transport/vesk_win.h"

namespace vesk::test {
namespace {

// Both clients of a built-in firmware, connected as the library connects them.
struct Connected {
  explicit Connected(const std::string& profile)
      : served("builtin:" + profile),
        xolt(NewPlatformTransport(kXoltClientGuid, false)),
        fwu(NewPlatformTransport(kFirmwareUpdateClientGuid, false)) {
    EXPECT_TRUE(xolt->Init());
    EXPECT_TRUE(fwu->Init());
  }
  ServedDevice served;
  std::unique_ptr<VESK> xolt;
  std::unique_ptr<VESK> fwu;
};

// Runs a row's command as the library builds it. The certificate hash entry asks for a
// handle that the firmware has.
bool RunRow(Row row, Connected& c, uint32_t* status, std::string* text) {
  std::unique_ptr<VESKCommand> command =
      MakeCommand(row, row == Row::FwuGetVersion ? c.fwu.get() : c.xolt.get());
  if (command == nullptr) return false;
  const uint8_t handle[4] = {1, 0, 0, 0};
  *status = row == Row::GetCertificateHashEntry ? command->Execute(handle, 4)
                                                : command->Execute(nullptr, 0);
  *text = command->GetResponseText();
  return true;
}

// What each built-in firmware offers follows the catalogue's version masks: the library
// accepts every reply of an offered command, and an unoffered one goes unanswered.
TEST(SimAgainstLibrary, EveryOfferedCommandIsAccepted) {
  struct Firmware {
    const char* profile;
    uint32_t versionBit;
  };
  const Firmware kFirmwares[] = {{"default", 1u << 25}, {"v5", 1u << 22}, {"v2", 1u << 5}};
  for (const Firmware& f : kFirmwares) {
    Connected c(f.profile);
    for (uint32_t i = 0; i < kCatalogueSize; ++i) {
      const CatalogueEntry& e = kCatalogue[i];
      SCOPED_TRACE(std::string(f.profile) + " " + e.name);
      uint32_t status = 0;
      std::string text;
      ASSERT_TRUE(RunRow(static_cast<Row>(i), c, &status, &text)) << "no such command";
      if ((e.versionMask & f.versionBit) != 0) {
        EXPECT_EQ(status, kStatusSuccess);
        EXPECT_EQ(text.compare(0, 11, "Status = 0\n"), 0) << text;
      } else {
        EXPECT_EQ(status, kStatusExchangeFailed);
        ASSERT_TRUE(c.xolt->Init());
      }
    }
  }
}

// Values whose byte order or packing the two sides could read differently.
TEST(SimAgainstLibrary, DefaultFirmwareValuesRenderAsModelled) {
  struct Line {
    Row row;
    const char* line;
  };
  const Line kLines[] = {
      {Row::GetCodeVersions, "\tORV = 6.0.3.1120\n"},
      {Row::GetOrvState, "StateDataIdentifier = 00000000-0000-0000-0000-000000000001\n"},
      {Row::GetTcpipParameters, "PrimaryDnsAddress = 192.168.0.2\n"},
      {Row::GetConfigServerInfo, "ServerAddr = 192.168.0.10\nPort = 8443\n"},
      {Row::GetAuditRecord, "ProvServerIP = 192.168.0.10\nTlsStartTime = 9:5:7 TUE 17.3.2009\n"},
      {Row::GetVrelAuditRecord, "ProvServerIP = 192.168.0.10\n"},
      {Row::GetPid, "PID = ABCD-1234\n"},
      {Row::GetConfigServerData, "ServerPort = 8443\nServerAddr = 192.168.0.10\n"},
      {Row::EnumerateHashHandles, "Handles = 1 , 2 , 5\n"},
      {Row::GetCertificateHashEntry, "HashAlgorithm = SHA1\nName = Example Root CA 1\n"},
      {Row::GetDataForConnectivityServiceV2, "HourOfDay = 9\n"},
      {Row::GetCurrentSelectedServiceProvider,
       "ServiceProviderIdentifier = 0d1e2f3a-4b5c-4d6e-8f70-a1b2c3d4e5f6\n"},
      {Row::FwuGetVersion, "CodeVersion = 6.0.3.1120\nFWVersion = 6.0.3.1120\n"},
  };
  Connected c("default");
  for (const Line& l : kLines) {
    SCOPED_TRACE(CatalogueRow(l.row).name);
    uint32_t status = 0;
    std::string text;
    ASSERT_TRUE(RunRow(l.row, c, &status, &text));
    EXPECT_NE(text.find(l.line), std::string::npos) << text;
  }
}

TEST(SimAgainstLibrary, VersionDetectionReadsEachBuiltinFirmware) {
  struct Firmware {
    const char* profile;
    const char* version;
    uint32_t mask;
  };
  const Firmware kFirmwares[] = {
      {"default", "6.0.3", 1u << 25}, {"v5", "5.2.0", 1u << 22}, {"v2", "2.5.1", 1u << 5}};
  for (const Firmware& f : kFirmwares) {
    SCOPED_TRACE(f.profile);
    Connected c(f.profile);
    uint32_t mask = 0;
    std::string text;
    EXPECT_EQ(ReadVersionFromFwuVersion(c.fwu.get(), &mask, &text), kStatusSuccess);
    EXPECT_EQ(text, f.version);
    EXPECT_EQ(mask, f.mask);
    mask = 0;
    text.clear();
    EXPECT_EQ(ReadVersionFromCodeVersions(c.xolt.get(), &mask, &text), kStatusSuccess);
    EXPECT_EQ(text, f.version);
    EXPECT_EQ(mask, f.mask);
  }
}

}  // namespace
}  // namespace vesk::test
