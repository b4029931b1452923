// The man page and the shell completions are generated from the command-line definition;
// these tests hold them to what `--help` says, and check that the shells accept them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "tests/support/test_env.h"
#include "tools/veskctl/cli.h"

#ifndef VESKCTL_GENERATED_DIR
#error "VESKCTL_GENERATED_DIR must name the folder of the generated man page and completions"
#endif

namespace veskctl {
namespace {

using vesk::test::ReadFile;
using vesk::test::TempPath;

// Pasted unquoted into the shell commands below, so the folder's path must hold no blank or shell
// metacharacter.
const std::string kDir = VESKCTL_GENERATED_DIR;

// What a shell command printed on its standard output, and its exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
  const std::string out = TempPath("shell_out");
  // The redirection also takes standard error, so a tool's complaints are in the returned text and
  // can be shown when a test fails. Being appended, it covers only the last command of a list, so
  // a longer script is passed as a single bash -c.
  const int rc = std::system((command + " >" + out + " 2>&1").c_str());
  // std::system gives a wait status, not an exit code; -1 stands for a shell that did not exit
  // normally.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  const std::string text = ReadFile(out);
  std::remove(out.c_str());
  return text;
}

bool HaveProgram(const char* name) {
  // The shell's own lookup answers through its exit status alone, so the path it prints is thrown
  // away.
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The option names a --help text lists: "-o", "--output", ...
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> names;
  // Both groups are optional: "  -o,--output" yields two names and "  --only" just the long one. A
  // line such as "  list" matches with neither group set and adds nothing.
  static const std::regex kOption("^  (-[A-Za-z])?,?(--[a-z][a-z-]*)?");
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, kOption)) continue;
    if (m[1].matched) names.insert(m[1]);
    if (m[2].matched) names.insert(m[2]);
  }
  return names;
}

// The man page's source writes a literal minus as \-, so "--output" has to be looked up as
// "\-\-output".
std::string RoffOption(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(GeneratedDocs, ListEveryOptionAndSubcommandThatHelpShows) {
  const std::string man = ReadFile(kDir + "/veskctl.1");
  const std::string bash = ReadFile(kDir + "/completions/veskctl");
  const std::string zsh = ReadFile(kDir + "/completions/_veskctl");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(bash.empty());
  ASSERT_FALSE(zsh.empty());

  // Kept by hand: a new subcommand is checked only once it is added here. The top-level help must
  // stay first in helps, since the subcommand and exit code checks read helps[0].
  const std::vector<std::string> subcommands = {"list", "run", "report", "raw", "help"};
  std::vector<std::string> helps = {Shell(std::string(VESKCTL_PATH) + " --help")};
  for (const std::string& sub : subcommands) {
    helps.push_back(Shell(std::string(VESKCTL_PATH) + " " + sub + " --help"));
    EXPECT_NE(helps[0].find("  " + sub + " "), std::string::npos) << sub;
    EXPECT_NE(man.find(".TP\n\\fB" + sub + "\\fR"), std::string::npos) << sub;
    EXPECT_NE(bash.find("    " + sub + ")"), std::string::npos) << sub;
    EXPECT_NE(zsh.find("'" + sub + ":"), std::string::npos) << sub;
  }
  for (const std::string& help : helps) {
    const std::set<std::string> options = HelpOptions(help);
    // Without this, a help text from which no option could be read would pass the loop below with
    // nothing checked.
    ASSERT_FALSE(options.empty()) << help;
    for (const std::string& option : options) {
      EXPECT_NE(man.find("\\fB" + RoffOption(option) + "\\fR"), std::string::npos) << option;
      EXPECT_NE(bash.find(option), std::string::npos) << option;
      // A bare "-o" would also be found inside "--output", so a two-character option must be
      // followed by its comma.
      EXPECT_NE(zsh.find(option.size() == 2 ? option + "," : option), std::string::npos) << option;
    }
  }
  for (const ExitCodeText& e : kExitCodes) {
    // The newline ends the number, so that code 1 is not found in a line for a code such as 12.
    EXPECT_NE(man.find(".B " + std::to_string(e.code) + "\n"), std::string::npos) << e.code;
    EXPECT_NE(helps[0].find("  " + std::to_string(e.code) + "  "), std::string::npos) << e.code;
  }
  for (const std::string& name : CompletionCommandNames()) {
    EXPECT_NE(bash.find(name), std::string::npos) << name;
    EXPECT_NE(zsh.find("'" + name + "'"), std::string::npos) << name;
  }
}

// Stands in for an interactive shell: it sources the completion script, sets COMP_WORDS and
// COMP_CWORD as bash would, calls _veskctl and reads COMPREPLY.
TEST(GeneratedDocs, BashCompletesSubcommandsOptionsAndCommandNames) {
  if (!HaveProgram("bash")) GTEST_SKIP() << "no bash";
  struct Case {
    const char* name;
    // Bash splits this text into the array itself, quotes included, so '' makes an empty last
    // word: nothing typed yet.
    const char* words;  // the words typed, the last one being completed
    // In sorted order, because the replies go through sort before they are compared.
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"subcommands", "veskctl r", {"raw", "report", "run"}},
      {"after a global option's value", "veskctl --capture x.json li", {"list"}},
      {"output formats", "veskctl -o ''", {"json", "normal", "prometheus", "prometheus-fleet"}},
      {"command names", "veskctl run CFG_GetCode", {"CFG_GetCodeVersions"}},
      {"a name with a blank, quoted", "veskctl run CFG_GetSOL", {"CFG_GetSOL\\ IDERState"}},
      {"names for --only", "veskctl report --only FWU", {"FWU_GetVersion"}},
      {"names in lower case", "veskctl run cfg_getcode", {"CFG_GetCodeVersions"}},
      {"the item after a comma",
       "veskctl report --only CFG_GetPID,fwu",
       {"CFG_GetPID,FWU_GetVersion"}},
      {"after two commas",
       "veskctl report --skip fwu_getversion,CFG_GetPID,cfg_getsol",
       {"fwu_getversion,CFG_GetPID,CFG_GetSOL\\ IDERState"}},
      {"a subcommand's options", "veskctl report --sk", {"--skip"}},
      {"built-in profiles", "veskctl --profile unprov", {"unprovisioned"}},
      {"help topics", "veskctl help re", {"report"}},
      // --opt=value, with "=" a word of its own as bash splits it by default, or not.
      {"after --opt=value", "veskctl --output = json li", {"list"}},
      {"after --opt=value in one word", "veskctl --capture=x.json li", {"list"}},
      {"a value after --opt=",
       "veskctl -o json --output =",
       {"json", "normal", "prometheus", "prometheus-fleet"}},
      {"a value begun after --opt=", "veskctl report --only = cfg_getpi", {"CFG_GetPID"}},
      {"a value in one word with its option",
       "veskctl --output=pro",
       {"--output=prometheus", "--output=prometheus-fleet"}},
  };
  for (const Case& c : kCases) {
    // The index of the last word is the count less one: "veskctl r" has two words, so COMP_CWORD
    // is 1.
    const std::string script = "source " + kDir + "/completions/veskctl; COMP_WORDS=(" + c.words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _veskctl; " +
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
    // The script sits in double quotes for the shell that std::system starts. A backslash before
    // each ", $ and ` keeps that shell from expanding them, so ${COMPREPLY[@]} reaches bash
    // intact.
    const std::string out =
        Shell("bash -c \"" + std::regex_replace(script, std::regex("[\"$`]"), "\\$&") + "\"");
    std::vector<std::string> got;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      // With an empty COMPREPLY printf still prints one blank line; dropping it makes no reply an
      // empty list.
      if (!line.empty()) got.push_back(line);
    }
    EXPECT_EQ(got, c.expected) << c.name << ": " << out;
  }
}

TEST(GeneratedDocs, ManRendersEverySectionWithTheReleaseDate) {
  if (!HaveProgram("man")) GTEST_SKIP() << "no man (apt-get install man-db)";
  int status = 0;
  // A fixed width keeps the line breaks, and so the searches below, independent of the terminal.
  const std::string page = Shell("MANWIDTH=100 man -l " + kDir + "/veskctl.1 2>&1", &status);
  ASSERT_EQ(status, 0) << page;
  std::string headings;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    // Section headings start in the first column with a capital while their text is indented; the
    // page's title line does too and is left out. Joining them with "|" checks their order as well
    // as their presence.
    if (!line.empty() && line[0] >= 'A' && line[0] <= 'Z' && line.find("VESKCTL(1)") != 0) {
      headings += line + "|";
    }
  }
  EXPECT_EQ(headings,
            "NAME|SYNOPSIS|DESCRIPTION|SUBCOMMANDS|OPTIONS|DEVICE|EXIT STATUS|ENVIRONMENT|"
            "THE CAPTURE FILE|FILES|"
            "JSON OUTPUT|EXAMPLES|SEE ALSO|");
  for (const char* variable : {"VESK_DEVICE_PROFILE", "VESK_DEVICE_LOG", "VESK_LIBRARY"}) {
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
  }
  EXPECT_NE(page.find("share/VeskCommands/schema/veskctl.schema.json"), std::string::npos);
  // The help flag is described once, among the global options.
  size_t helps = 0;
  // Stepping one past each hit lets the next search find a later one instead of the same one
  // again.
  for (size_t at = 0; (at = page.find("Print this help message", at)) != std::string::npos; ++at) {
    ++helps;
  }
  EXPECT_EQ(helps, 1u);
  const std::string man = ReadFile(kDir + "/veskctl.1");
  // Looked up in the source, and only for its shape: four digits, then two and two.
  EXPECT_TRUE(std::regex_search(man, std::regex(R"(\.TH VESKCTL 1 "\d{4}-\d\d-\d\d")"))) << man;
}

// Each tool is tried on its own, so a missing one drops its check and leaves the others running.
TEST(GeneratedDocs, TheShellsAndTheManPageFormatterAcceptThem) {
  int status = 0;
  if (HaveProgram("zsh")) {
    // With -n the shell parses the file without running it, so this finds syntax errors only.
    const std::string out = Shell("zsh -n " + kDir + "/completions/_veskctl", &status);
    EXPECT_EQ(status, 0) << out;
  }
  if (HaveProgram("bash")) {
    const std::string out = Shell("bash -n " + kDir + "/completions/veskctl", &status);
    EXPECT_EQ(status, 0) << out;
  }
  if (HaveProgram("shellcheck")) {
    const std::string out = Shell("shellcheck -s bash " + kDir + "/completions/veskctl", &status);
    EXPECT_EQ(status, 0) << out;
  }
  if (HaveProgram("groff")) {
    // -z drops the formatted page and -ww turns on all warnings. Warnings need not change the exit
    // status, so the output must be empty too.
    const std::string out = Shell("groff -man -ww -z " + kDir + "/veskctl.1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace veskctl
