// Captured exchanges written as a profile and replayed from it.
#include <gtest/gtest.h>

#include "sim/profile/load.h"
#include "sim/profile/writer.h"
#include "tests/support/sim_support.h"

namespace vesk::test {
namespace {

using sim::Capture;
using sim::MessageEnd;

TEST(SimProfileWriter, CaptureReplaysInOrder) {
  const Bytes a = HostRequest(Row::GetCodeVersions);
  const Bytes b = HostRequest(Row::GetInterfaceVersion);
  Capture capture;
  capture.description = "captured";
  capture.driverVersion = {6, 1, 2, 0x34, 0x12};
  capture.clients = {
      {kXoltClientGuid,
       1234,
       {{a, {MessageEnd::kReply, {0x11}}},
        {b, {MessageEnd::kWriteShort, {}}},
        {a, {MessageEnd::kReply, {0x22}}}}},
      {kFirmwareUpdateClientGuid, 512, {{FwuRequest(), {MessageEnd::kReply, {0x33, 0x44}}}}},
  };
  const std::string text = sim::WriteCapturedProfile(capture);
  auto device = MustLoad(text);
  ASSERT_NE(device, nullptr) << text;
  // Each client keeps its own limit, and the driver its version.
  EXPECT_EQ(device->ConnectReply(kXoltClientGuid.bytes), Bytes({0xd2, 0x04, 0, 0, 0}));
  EXPECT_EQ(device->ConnectReply(kFirmwareUpdateClientGuid.bytes), Bytes({0, 0x02, 0, 0, 0}));
  EXPECT_EQ(device->DriverVersionReply(), capture.driverVersion);

  // A request captured twice gives its answers in turn, then keeps the last one.
  EXPECT_EQ(ReplyOf(ToXolt(*device, a)), Bytes({0x11}));
  EXPECT_EQ(ReplyOf(ToXolt(*device, a)), Bytes({0x22}));
  EXPECT_EQ(ReplyOf(ToXolt(*device, a)), Bytes({0x22}));
  EXPECT_EQ(ToXolt(*device, b).outcome, MessageEnd::kWriteShort);
  EXPECT_EQ(ReplyOf(ToFwu(*device, FwuRequest())), Bytes({0x33, 0x44}));
  // Requests match exactly: a longer one that starts alike was never captured.
  Bytes longer = a;
  longer.push_back(0);
  EXPECT_EQ(ToXolt(*device, longer).outcome, MessageEnd::kReadTimeout);
  EXPECT_EQ(ToFwu(*device, a).outcome, MessageEnd::kReadTimeout);
}

TEST(SimProfileWriter, WritesFilesOrSaysWhyNot) {
  Capture capture;
  capture.clients = {
      {kXoltClientGuid, 4096, {{HostRequest(Row::GetPid), {MessageEnd::kReadTimeout, {}}}}}};
  const std::string path = FreshPath("capture.json");
  std::string error;
  ASSERT_TRUE(sim::WriteCapturedProfileFile(path, capture, &error)) << error;
  auto device = sim::LoadProfile(path, &error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(ToXolt(*device, HostRequest(Row::GetPid)).outcome, MessageEnd::kReadTimeout);

  const std::string nowhere = path + ".missing/capture.json";
  EXPECT_FALSE(sim::WriteCapturedProfileFile(nowhere, capture, &error));
  EXPECT_EQ(error, nowhere + ": cannot create: No such file or directory");
}

}  // namespace
}  // namespace vesk::test
