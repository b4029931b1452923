// veskctl --capture: a run recorded as a profile that replays it, whole or absent, private when
// it keeps secrets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/cli_helpers.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::ReadFile;
using vesk::test::SetEnv;
using vesk::test::TempPath;

// Whether a temporary of the tool's is left beside path, in the current directory.
bool HasTemporaryBeside(const std::string& path) {
  const std::string listing = TempPath("listing");
  const int rc = std::system(("ls -a . > " + Quoted(listing)).c_str());
  const std::string names = ReadFile(listing);
  std::remove(listing.c_str());
  return rc != 0 || names.find(path + ".") != std::string::npos;
}

TEST_F(VeskctlTest, CaptureReplaysByteForByte) {
  const std::string capture = File("capture");
  const RunResult original = Veskctl({"report", "--capture", capture});
  ASSERT_EQ(original.exitCode, 0) << original.err;
  const RunResult replay = Veskctl({"report", "--profile", capture});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, original.out);
  EXPECT_EQ(Veskctl({"report", "-o", "json", "--profile", capture}).out,
            Veskctl({"report", "-o", "json"}).out);

  // The capture keeps no secret, and says so.
  const std::string saved = ReadFile(capture);
  EXPECT_TRUE(json::parse(saved).contains("comment"));
  const std::string password =
      LeafValue(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets"}).out, "Password");
  const std::string authCode = LeafValue(
      Veskctl({"run", "RCS_GetDataForConnectivityServiceV2", "--show-secrets"}).out, "AuthCodeIB");
  for (const std::string& secret : {password, authCode}) {
    ASSERT_NE(secret, "<absent>");
    std::string hex;
    for (unsigned char c : secret) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", c);
      hex += pair;
    }
    EXPECT_EQ(saved.find(Spaced(hex)), std::string::npos) << secret;
    EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
  }

  // With --show-secrets the capture keeps them, and the replay shows them.
  const std::string clearCapture = File("clear_capture");
  ASSERT_EQ(
      Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "--capture", clearCapture})
          .exitCode,
      0);
  EXPECT_EQ(LeafValue(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "--profile",
                               clearCapture})
                          .out,
                      "Password"),
            password);
}

TEST_F(VeskctlTest, AClientThatDidNotConnectStaysAbsentOnReplay) {
  // Only the host-interface client is there: the firmware-update client's connect gets no
  // bytes, and the replay must not make it connectable.
  const std::string device = WriteFile(
      "xolt_only", "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}}}}");
  const std::string capture = File("capture");
  const RunResult original = Veskctl({"list", "--profile", device, "--capture", capture});
  ASSERT_EQ(original.exitCode, 0) << original.err;
  const RunResult replay = Veskctl({"list", "--profile", capture});
  EXPECT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, original.out);
}

TEST_F(VeskctlTest, ACaptureIsWholeOrAbsentAndPrivateWhenItKeepsSecrets) {
  // Refused before anything is sent: the action never reaches the device.
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  const RunResult refused =
      Veskctl({"run", "CFG_StartConfiguration", "--yes", "--capture", "no/such/dir/x.json"});
  EXPECT_EQ(refused.exitCode, 5) << refused.err;
  EXPECT_TRUE(LoggedRequests(log).empty()) << ReadFile(log);
  UnsetEnv("VESK_DEVICE_LOG");

  // A run without a device leaves neither the file nor its temporary.
  const std::string absent = File("absent_capture");
  EXPECT_EQ(Veskctl({"list", "--profile", "absent", "--capture", absent}).exitCode, 3);
  EXPECT_EQ(ReadFile(absent), "");
  EXPECT_FALSE(HasTemporaryBeside(absent));

  // Ended by a signal while its output waits for a reader that never reads: the temporary
  // goes with it.
  const std::string killed = File("killed_capture");
  std::string commands;
  for (int i = 0; i < 40; ++i) commands += " RCS_GetDataForConnectivityServiceV2";
  const std::string script = Quoted(VESKCTL_PATH) + " run -o json --capture " + Quoted(killed) +
                             commands +
                             " 2>/dev/null > >(sleep 5) & pid=$!\n"
                             "for i in $(seq 100); do ls " +
                             Quoted(killed) +
                             ".*.tmp >/dev/null 2>&1 && break; "
                             "sleep 0.05; done\n"
                             "kill -TERM $pid; wait $pid; echo $?; ls " +
                             Quoted(killed) + "* 2>/dev/null | wc -l\n";
  const std::string scriptFile = WriteFile("killed_script", script);
  const std::string outcome = File("killed_outcome");
  ASSERT_EQ(std::system(("bash " + Quoted(scriptFile) + " >" + Quoted(outcome)).c_str()), 0);
  EXPECT_EQ(ReadFile(outcome), "143\n0\n");

  // A capture replaces an existing file, with the mode its secrets call for.
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    bool ownerOnly;
  };
  const Case kCases[] = {
      {"masked", {}, false},
      {"with secrets", {"--show-secrets"}, true},
  };
  for (const Case& c : kCases) {
    const std::string capture = WriteFile("mode_capture", "old");
    std::vector<std::string> args = {"run", "CFG_GetLocalSystemAccount", "--capture", capture};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Veskctl(args).exitCode, 0) << c.name;
    EXPECT_TRUE(json::accept(ReadFile(capture))) << c.name;
    EXPECT_FALSE(HasTemporaryBeside(capture)) << c.name;
    struct stat st {};
    ASSERT_EQ(stat(capture.c_str(), &st), 0) << c.name;
    if (c.ownerOnly) {
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << c.name;
    }
  }
}

}  // namespace
}  // namespace veskctl
