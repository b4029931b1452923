// The output forms. Each subcommand hands what it found to the renderer the command line
// chose; a renderer alone decides how it looks. A new output form is one file with a
// factory, and one row in the table of renderers.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/veskctl/invocation.h"
#include "tools/veskctl/version.h"

namespace veskctl {

class Console;

// One row of `list`.
struct ListedCommand {
  std::string name;
  uint32_t code = 0;
  uint32_t type = 0;
  uint32_t parameterSize = 0;
};

// One `raw` exchange, its reply as far as it is shown, with the bytes to hide.
struct RawExchange {
  Bytes request;
  uint32_t status = 0;
  bool hasFirmwareStatus = false;
  uint32_t firmwareStatus = 0;
  Bytes reply;
  std::vector<bool> hidden;  // per reply byte; empty when nothing is hidden
  struct Span {
    uint32_t offset;
    uint32_t length;
  };
  std::vector<Span> masked;
};

// One line of `doctor`: what was checked, whether it is sound, why not and what to try.
struct DoctorCheck {
  std::string check;
  bool ok = false;
  std::string detail;
  std::string advice;  // empty when there is nothing to try
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // A form that renders a report and nothing else; the other subcommands refuse it.
  virtual bool ReportOnly() const { return false; }
  // Sends the whole output to a file that appears only when complete, created now, before
  // the device is touched. False with a one-line reason: this form cannot, or the file cannot
  // be created there.
  virtual bool OutputToFile(const std::string& path, std::string* error) {
    (void)path;
    *error = "this output form writes to standard output only";
    return false;
  }

  virtual void Versions(const veskctl::Versions& versions) = 0;
  virtual void CommandList(const std::vector<ListedCommand>& rows) = 0;
  // `run` with one command.
  virtual void Result(const CommandResult& result) = 0;
  // A report, or a run of several commands: sections, each shown as soon as it is known.
  virtual void BeginSections() = 0;
  virtual void Section(const CommandResult& result) = 0;
  virtual void Raw(const RawExchange& raw) = 0;
  // `doctor`: its checks as they are made, then the transports' own diagnostic lines.
  virtual void BeginChecks() = 0;
  virtual void Check(const DoctorCheck& check) = 0;
  virtual void Diagnostics(const std::vector<std::string>& lines) = 0;
  // The end of the output; message says why exitCode is not 0.
  virtual void End(int exitCode, const std::string& message) = 0;
};

// The renderer of an output form by its -o name; null for a name of none.
std::unique_ptr<Renderer> MakeRenderer(const std::string& form, Console& console);
// The -o names, the default first.
std::vector<std::string> OutputForms();

}  // namespace veskctl
