// Running one command through the exported functions, and what came of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/catalogue.h"
#include "tools/veskctl/result_tree.h"

namespace veskctl {

using Bytes = std::vector<uint8_t>;

// One command to run: its code and, when given, its parameter.
struct Invocation {
  uint32_t code = 0;
  bool hasParameter = false;
  Bytes parameter;
  const char* item = nullptr;  // an enumerated item's kind, with its value below
  uint32_t itemValue = 0;
};

// Why a command was or was not put to the firmware.
enum class Asking : uint8_t {
  kAsked,
  kUnavailable,  // its firmware client is missing
  kNotAsked,     // the firmware had stopped answering
};

// One command as run: its status and, when it ran, its result tree.
struct CommandResult {
  Invocation what;
  std::string name;  // exactly as the library or the catalogue holds it
  Asking asking = Asking::kAsked;
  uint32_t status = 0;
  std::vector<ResultNode> result;
  std::string text;  // the text as printed
  // The exchange's round trip saw a wait run out, at the seam.
  bool timedOut = false;
};

// Runs the command; the library's text, parsed, and with showSecrets its secret in the clear.
CommandResult Invoke(const Invocation& what, bool showSecrets);
// A section for a command that was not put to the firmware.
CommandResult NotAsked(const Invocation& what, Asking why);

// Why a command was not asked, in words.
const char* NotAskedReason(Asking why);

// The name the registry holds for the code; empty when its client is missing.
std::string RegisteredName(uint32_t code);
// The bytes a command's parameter has: what its request carries after the header.
uint32_t ParameterSize(const vesk::CatalogueEntry& entry);
// The firmware's status: the number on the result's first line, when the command ran.
bool FirmwareStatus(const CommandResult& r, uint64_t* value);

}  // namespace veskctl
