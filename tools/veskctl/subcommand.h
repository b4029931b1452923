// What every subcommand works with, and the table that wires each one to its CLI definition.
// A new subcommand is one file with its functions (its definition on the command line, its
// check and its run) and one row in subcommands.cpp; options of its own go in a struct of its
// header, a member of Options.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/veskctl/cli.h"
#include "tools/veskctl/console.h"
#include "tools/veskctl/invocation.h"
#include "tools/veskctl/renderer.h"

namespace veskctl {

struct Context {
  Options& options;
  Cli& cli;
  Console& console;
  Renderer& out;
  // What a subcommand's check found on the command line, for its run.
  std::vector<Invocation> invocations;
  std::set<uint32_t> only, skip;
  Bytes message;
  // Why the run ends with its exit code; the JSON document carries the same words.
  std::string errorMessage;

  int Fail(int exitCode, const std::string& message);
  // A note for the user on standard error, unless --quiet.
  void Note(const std::string& text);
};

// How a subcommand meets the device.
enum class DeviceUse : uint8_t {
  kNone,     // answered without the device
  kSession,  // between VeskCommandInit and VeskCommandDeInit
  kOwn,      // makes its own connections (and needs no session to have worked)
};

struct Subcommand {
  CLI::App* Cli::*app;
  // Adds the subcommand and its own options to the tool's app; they fill *options.
  CLI::App* (*define)(CLI::App& app, Options* options);
  DeviceUse device;
  // Refuses what can be refused before the device is touched; kExitSuccess to go on. Null
  // when there is nothing to check.
  int (*check)(Context&);
  int (*run)(Context&);
};

// The subcommands; the one whose app was parsed is run.
const std::vector<Subcommand>& SubcommandTable();

// The subcommands' names for messages: "list, run, ... and help".
std::string SubcommandNames(const CLI::App& app);
// Why an action was not sent.
std::string ActionRefusal(const std::string& name);

CLI::App* DefineList(CLI::App& app, Options* options);
CLI::App* DefineRun(CLI::App& app, Options* options);
CLI::App* DefineReport(CLI::App& app, Options* options);
CLI::App* DefineRaw(CLI::App& app, Options* options);
CLI::App* DefineDoctor(CLI::App& app, Options* options);
CLI::App* DefineHelp(CLI::App& app, Options* options);

int CheckRun(Context& c);
int Run(Context& c);
int CheckReport(Context& c);
int Report(Context& c);
int CheckRaw(Context& c);
int Raw(Context& c);
int ListCommands(Context& c);
int Help(Context& c);
int Doctor(Context& c);

}  // namespace veskctl
