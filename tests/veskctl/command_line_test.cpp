// veskctl's command line: the exit status of every refusal and failure, repeated and placed
// options, the help and the version, and a profile that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/cli_helpers.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::SetEnv;

TEST_F(VeskctlTest, EveryExitStatusSaysWhyOnStderrAndInJson) {
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  const std::string failing =
      WriteFile("failing_pid",
                "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}, "
                "\"replies\": [{\"request\": \"01 01 00 00 3b 00 00 04\", \"fault\": "
                "\"read_error\"}]}}}");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case kCases[] = {
      {"parameter not hex", {"run", "STATE_GetORVState", "--param", "zz"}, 2, "--param"},
      {"parameter with an odd digit count",
       {"run", "STATE_GetORVState", "--param", "001"},
       2,
       "odd"},
      {"parameter of the wrong size",
       {"run", "STATE_GetORVState", "--param", "0011"},
       2,
       "takes a 16-byte parameter, not 2 bytes"},
      {"parameter for a command without one",
       {"run", "CFG_GetPID", "--param", "00"},
       2,
       "takes no parameter"},
      {"parameter with several commands",
       {"run", "CFG_GetCertificateHashEntry", "CFG_GetPID", "--param", "01000000"},
       2,
       "exactly one command"},
      {"unknown name", {"run", "CFG_NoSuchThing"}, 2, "unknown command 'CFG_NoSuchThing'"},
      {"unknown code", {"run", "0x04000099"}, 2, "unknown command"},
      {"unknown name among several", {"run", "CFG_GetPID", "nope"}, 2, "unknown command 'nope'"},
      {"no subcommand", {}, 2, "a subcommand is required"},
      {"unknown subcommand", {"frobnicate"}, 2, "unknown subcommand 'frobnicate'"},
      {"unknown subcommand after an option",
       {"--capture", "x.json", "frob"},
       2,
       "unknown subcommand"},
      {"an unknown option's value is not taken for a subcommand",
       {"--bogus", "x", "list"},
       2,
       "not expected: x --bogus"},
      {"unknown option", {"list", "--frob"}, 2, "--frob"},
      {"missing argument", {"run"}, 2, "command"},
      {"raw message not hex", {"raw", "01 01 0g"}, 2, "bad message"},
      {"action without --yes", {"run", "CFG_StartConfiguration"}, 2, "--yes"},
      {"unknown query to report", {"report", "--only", "CFG_GetPID,nope"}, 2, "'nope'"},
      {"an action in a report", {"report", "--only", "CFG_Unprovision"}, 2, "queries only"},
      {"a query both in --only and --skip, by name and by code",
       {"report", "--only", "CFG_GetPID,FWU_GetVersion", "--skip", "268435456"},
       2,
       "FWU_GetVersion is named by both --only and --skip"},
      {"help on nothing known", {"help", "frob"}, 2, "no help on 'frob'"},
      {"an empty capture name", {"list", "--capture", ""}, 2, "--capture: FILE is empty"},
      {"a capture onto a folder", {"list", "--capture", "."}, 2, ".: names a folder, not a file"},
      {"a mistyped built-in profile",
       {"list", "--profile", "defualt"},
       3,
       "the built-in profiles are default, v5"},
      {"no device", {"list", "--profile", "absent"}, 3, "no VESK device"},
      {"a profile that cannot be loaded", {"list", "--profile", "no/such.json"}, 3, "no/such.json"},
      {"a command that failed", {"run", "CFG_GetPID", "--profile", failing}, 1, "status 2068"},
      {"a report with a failed query", {"report", "--profile", failing}, 1, "some commands failed"},
      {"one of several commands failed",
       {"run", "CFG_GetPID", "CFG_GetInterfaceVersion", "--profile", failing},
       1,
       "CFG_GetPID failed"},
      {"a capture that cannot be created",
       {"run", "CFG_StartConfiguration", "--yes", "--capture", "no/such/dir/x.json"},
       5,
       "no/such/dir/x.json"},
  };
  for (const Case& c : kCases) {
    const RunResult r = Veskctl(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(AllPrefixed(r.err)) << c.name << ": " << r.err;
    if (c.exitCode == 2 || c.exitCode == 3 || c.exitCode == 5) {
      EXPECT_EQ(r.out, "") << c.name;
    }
    if (c.exitCode == 2) {
      // A command line that was refused ran nothing, and no metric says that it failed.
      std::vector<std::string> metrics = c.args;
      metrics.insert(metrics.begin(), {"-o", "prometheus"});
      const RunResult p = Veskctl(metrics);
      EXPECT_EQ(p.exitCode, 2) << c.name << ": " << p.err;
      EXPECT_EQ(p.out, "") << c.name;
    }

    // The same run in JSON: a document on standard output, whatever the status.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-o", "json"});
    const RunResult j = Veskctl(args);
    EXPECT_EQ(j.exitCode, c.exitCode) << c.name << ": " << j.err;
    json doc;
    ASSERT_NO_THROW(doc = json::parse(j.out)) << c.name << ": " << j.out;
    EXPECT_EQ(doc["format_version"], 2) << c.name;
    EXPECT_EQ(doc["error"]["exit"], c.exitCode) << c.name;
    EXPECT_NE(doc["error"]["message"].get<std::string>().find(c.message), std::string::npos)
        << c.name << ": " << j.out;
  }
  // The last -o wins, also when it is wrong.
  const RunResult xml = Veskctl({"-o", "json", "list", "-o", "xml"});
  EXPECT_EQ(xml.exitCode, 2);
  EXPECT_NE(xml.err.find("veskctl: --output: xml"), std::string::npos) << xml.err;
  EXPECT_EQ(xml.out, "");

  // Nothing that was refused reached the device.
  for (const std::string& request : LoggedRequests(log)) {
    EXPECT_NE(request.substr(8, 8), WireCodeHex(0x04000029)) << "an action was sent";
  }
  const RunResult ok = Veskctl({"-o", "json", "run", "CFG_GetPID"});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_FALSE(json::parse(ok.out).contains("error"));
}

TEST_F(VeskctlTest, RepeatedOptionsTakeTheLastAndGlobalOptionsGoAnywhere) {
  const RunResult normal = Veskctl({"run", "CFG_GetPID"});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  const std::vector<std::vector<std::string>> kSame = {
      {"-o", "json", "-o", "normal", "run", "CFG_GetPID"},
      {"run", "CFG_GetPID", "-o", "json", "--output=normal"},
      {"--profile", "v2", "run", "CFG_GetPID", "--profile", "default", "--yes", "--yes"},
  };
  for (const auto& args : kSame) {
    const RunResult r = Veskctl(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.out, normal.out) << args[0];
  }
}

TEST_F(VeskctlTest, VersionAndHelpAreAnsweredWithoutADevice) {
  const std::string expected = std::to_string(VESKCOMMANDS_VERSION_MAJOR) + "." +
                               std::to_string(VESKCOMMANDS_VERSION_MINOR) + "." +
                               std::to_string(VESKCOMMANDS_VERSION_PATCH);
  for (const char* flag : {"--version", "-V"}) {
    const RunResult r = Veskctl({flag, "--profile", "absent"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[0], "veskctl " + expected) << r.out;
    EXPECT_NE(r.out.find("library " + expected), std::string::npos) << r.out;
  }
  const json doc = json::parse(Veskctl({"--version", "-o", "json"}).out);
  EXPECT_EQ(doc["format_version"], 2);
  EXPECT_EQ(doc["veskctl"], expected);
  EXPECT_EQ(doc["library"], expected);

  const RunResult help = Veskctl({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // The same text in every output form, asked for either way.
  for (const char* form : {"normal", "json", "prometheus"}) {
    for (const char* ask : {"--help", "help"}) {
      const RunResult r = Veskctl({"-o", form, ask});
      EXPECT_EQ(r.exitCode, 0) << form << " " << ask << ": " << r.err;
      EXPECT_EQ(r.out, help.out) << form << " " << ask;
    }
    EXPECT_EQ(Veskctl({"-o", form, "help", "report"}).out, Veskctl({"report", "--help"}).out)
        << form;
  }
  for (const char* section : {"Exit codes:", "Examples:", "  5  "}) {
    EXPECT_NE(help.out.find(section), std::string::npos) << section;
  }
  for (const char* sub : {"list", "run", "report", "raw"}) {
    const RunResult own = Veskctl({sub, "--help"});
    EXPECT_EQ(own.exitCode, 0) << sub;
    EXPECT_EQ(Veskctl({"help", sub}).out, own.out) << sub;
    EXPECT_NE(own.out.find("veskctl " + std::string(sub)), std::string::npos) << own.out;
  }
}

TEST_F(VeskctlTest, AProfileThatCannotBeLoadedGivesExitThree) {
  const std::string missing = File("missing_profile");
  const std::string malformed = WriteFile("malformed_profile", "{ \"device\": ");
  struct Case {
    const char* name;
    std::string profileOption;
    std::string variable;
    std::string named;
  };
  const Case kCases[] = {
      {"missing file", missing, "", missing},
      {"malformed file", malformed, "", malformed},
      {"missing file in the variable", "", missing, missing},
      {"the option wins over a good variable", missing, "builtin:default", missing},
  };
  for (const Case& c : kCases) {
    if (c.variable.empty()) {
      UnsetEnv("VESK_DEVICE_PROFILE");
    } else {
      SetEnv("VESK_DEVICE_PROFILE", c.variable);
    }
    const RunResult r = c.profileOption.empty() ? Veskctl({"list"})
                                                : Veskctl({"list", "--profile", c.profileOption});
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }

  const RunResult absent = Veskctl({"list", "--profile", "absent"});
  EXPECT_EQ(absent.exitCode, 3);
  EXPECT_NE(absent.err.find("no VESK device"), std::string::npos) << absent.err;
}

}  // namespace
}  // namespace veskctl
