// Captured exchanges written as a profile and replayed from it.
#include <gtest/gtest.h>

#include "sim/profile/writer.h"
#include "tests/support/sim_support.h"

namespace vesk::test {
namespace {

using sim::CapturedExchange;
using sim::Exchange;
using sim::Fault;

TEST(SimProfileWriter, CaptureReplaysInOrder) {
  const Bytes a = HostRequest(Row::GetCodeVersions);
  const Bytes b = HostRequest(Row::GetInterfaceVersion);
  const std::vector<CapturedExchange> captured = {
      {kXoltClientGuid, a, Fault::kNone, {0x11}},
      {kXoltClientGuid, b, Fault::kShortWrite, {}},
      {kFirmwareUpdateClientGuid, FwuRequest(), Fault::kNone, {0x33, 0x44}},
      {kXoltClientGuid, a, Fault::kNone, {0x22}},
  };
  sim::CaptureOptions options;
  options.description = "captured";
  options.maxMessageLength = 1234;
  const std::string text = sim::WriteCapturedProfile(captured, options);
  auto device = MustLoad(text);
  ASSERT_NE(device, nullptr) << text;
  EXPECT_EQ(device->ConnectReply(kXoltClientGuid.bytes), Bytes({0xd2, 0x04, 0, 0, 0}));

  // A request captured twice gives its answers in turn, then keeps the last one.
  EXPECT_EQ(ReplyOf(ToXolt(*device, a)), Bytes({0x11}));
  EXPECT_EQ(ReplyOf(ToXolt(*device, a)), Bytes({0x22}));
  EXPECT_EQ(ReplyOf(ToXolt(*device, a)), Bytes({0x22}));
  EXPECT_EQ(ToXolt(*device, b).write, Exchange::Write::kShort);
  EXPECT_EQ(ReplyOf(ToFwu(*device, FwuRequest())), Bytes({0x33, 0x44}));
  // Requests match exactly: a longer one that starts alike was never captured.
  Bytes longer = a;
  longer.push_back(0);
  EXPECT_EQ(ToXolt(*device, longer).read, Exchange::Read::kTimeout);
  EXPECT_EQ(ToFwu(*device, a).read, Exchange::Read::kTimeout);
}

TEST(SimProfileWriter, WritesFilesOrSaysWhyNot) {
  const std::vector<CapturedExchange> captured = {
      {kXoltClientGuid, HostRequest(Row::GetPid), Fault::kTimeout, {}}};
  const std::string path = FreshPath("capture.json");
  std::string error;
  ASSERT_TRUE(sim::WriteCapturedProfileFile(path, captured, {}, &error)) << error;
  auto device = sim::LoadProfile(path, &error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(ToXolt(*device, HostRequest(Row::GetPid)).read, Exchange::Read::kTimeout);

  const std::string nowhere = path + ".missing/capture.json";
  EXPECT_FALSE(sim::WriteCapturedProfileFile(nowhere, captured, {}, &error));
  EXPECT_EQ(error, nowhere + ": cannot create: No such file or directory");
}

}  // namespace
}  // namespace vesk::test
