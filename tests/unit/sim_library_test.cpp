// The simulated firmware against the library's own decoders: each side was written from the
// wire layouts alone, so each checks the other.
#include <gtest/gtest.h>

#include <memory>

#include "fwu_commands.h"
#include "host_commands.h"
#include "sim_support.h"
#include "status.h"
#include "version_detection.h"
#include "vesk_command.h"

namespace vesk::test {
namespace {

struct Connected {
  explicit Connected(const std::string& profile)
      : device(MustLoadBuiltin(profile)),
        xolt(device, kXoltClientGuid),
        fwu(device, kFirmwareUpdateClientGuid) {
    EXPECT_TRUE(xolt.Init());
    EXPECT_TRUE(fwu.Init());
  }
  std::shared_ptr<sim::Device> device;
  DeviceTransport xolt;
  DeviceTransport fwu;
};

// Runs a row's command as the library builds it; false when that command does not exist
// yet. The certificate hash entry asks for a handle that the firmware has.
bool RunRow(Row row, Connected& c, uint32_t* status, std::string* text) {
  std::unique_ptr<VESKCommand> command(row == Row::FwuGetVersion
                                           ? new FwuGetVersion(&c.fwu)
                                           : CreateHostInterfaceCommand(row, &c.xolt));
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
      if (!RunRow(static_cast<Row>(i), c, &status, &text)) continue;
      if ((e.versionMask & f.versionBit) != 0) {
        EXPECT_EQ(status, kStatusSuccess);
        EXPECT_EQ(text.compare(0, 11, "Status = 0\n"), 0) << text;
      } else {
        EXPECT_EQ(status, kStatusExchangeFailed);
        ASSERT_TRUE(c.xolt.Init());
      }
    }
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
    EXPECT_EQ(ReadVersionFromFwuVersion(&c.fwu, &mask, &text), kStatusSuccess);
    EXPECT_EQ(text, f.version);
    EXPECT_EQ(mask, f.mask);
    mask = 0;
    text.clear();
    EXPECT_EQ(ReadVersionFromCodeVersions(&c.xolt, &mask, &text), kStatusSuccess);
    EXPECT_EQ(text, f.version);
    EXPECT_EQ(mask, f.mask);
  }
}

}  // namespace
}  // namespace vesk::test
