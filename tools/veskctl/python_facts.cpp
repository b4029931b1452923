// Writes the Python package's tables from the lists that own them, so that the package
// restates nothing by hand:
//   veskctl_python_facts FILE
// the catalogue (protocol/catalogue.h), the library's statuses and their words
// (status_text.h), veskctl's exit codes (cli.h), the result paths that are numbers on the
// wire (wire_numbers.cpp) and the hash-handle list's layout (commands/reply_layouts.h). FILE
// is replaced only when its text changes, through a temporary beside it, so that builds of
// several presets may write it at once.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <VeskCommands.h>

#include "commands/reply_layouts.h"
#include "protocol/catalogue.h"
#include "tools/veskctl/cli.h"
#include "tools/veskctl/invocation.h"
#include "tools/veskctl/status_text.h"
#include "tools/veskctl/wire_numbers.h"

#include <unistd.h>

namespace {

// A Python string literal; the texts are ASCII.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string Facts() {
  std::ostringstream out;
  out << "\"\"\"The library's and veskctl's facts, generated at build time from the C++ lists "
         "that own\nthem (tools/veskctl/python_facts.cpp): do not edit.\"\"\"\n\n"
         "import enum\n"
         "from typing import Dict, FrozenSet, Tuple\n\n"
         "# The catalogue in registry order: name string (exact), code, type, parameter "
         "size.\n"
         "CATALOGUE_ROWS: Tuple[Tuple[str, int, int, int], ...] = (\n";
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    out << "    (" << Quoted(e.name) << ", " << Hex(e.code) << ", " << e.type << ", "
        << veskctl::ParameterSize(e) << "),\n";
  }
  out << ")\n\n# Each row's code by its name in the catalogue.\nROW_CODES: Dict[str, int] = {\n";
#define VESK_PY_ROW(Name, Text, Code, Version, Platform, Type, Request, Capacity) \
  out << "    " << Quoted(#Name) << ": " << Hex(Code) << ",\n";
  VESK_CATALOGUE(VESK_PY_ROW)
#undef VESK_PY_ROW
  out << "}\n\n\nclass Status(enum.IntEnum):\n"
         "    \"\"\"The statuses the library itself returns (the firmware's own status is a "
         "result line).\"\"\"\n\n";
#define VESK_PY_STATUS(Name, Words) out << "    " #Name " = " << VESK_STATUS_##Name << "\n";
  VESKCTL_STATUS_WORDS(VESK_PY_STATUS)
#undef VESK_PY_STATUS
  out << "\n\nSTATUS_WORDS: Dict[int, str] = {\n";
#define VESK_PY_WORDS(Name, Words) \
  out << "    " << VESK_STATUS_##Name << ": " << Quoted(Words) << ",\n";
  VESKCTL_STATUS_WORDS(VESK_PY_WORDS)
#undef VESK_PY_WORDS
  out << "}\n\n# veskctl's exit codes.\n";
  for (const veskctl::ExitCodeText& e : veskctl::kExitCodes) {
    out << "EXIT_" << e.name << " = " << e.code << "\n";
  }
  out << "\n# The result paths whose values are numbers on the wire, for the JSON's \"number\" "
         "(code 0:\n# any command).\nWIRE_NUMBER_PATHS: FrozenSet[Tuple[int, str]] = "
         "frozenset([\n";
  for (const veskctl::WireNumberPath& p : veskctl::WireNumberPaths()) {
    out << "    (" << (p.code == 0 ? std::string("0") : Hex(p.code)) << ", " << Quoted(p.path)
        << "),\n";
  }
  namespace handles = vesk::layout::hash_handles;
  out << "])\n\n# The hash-handle list's reply: the offset of its count, of its handles (4 bytes "
         "each), and\n# the most it holds.\nHASH_HANDLES: Tuple[int, int, int] = ("
      << handles::kCountOffset << ", " << handles::kHandlesOffset << ", " << handles::kMaxHandles
      << ")\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veskctl_python_facts FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string text = Facts();
  {
    std::ifstream old(path, std::ios::binary);
    if (old && std::string(std::istreambuf_iterator<char>(old), {}) == text) return 0;
  }
  const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f == nullptr || std::fclose(f) != 0 || !ok ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "veskctl_python_facts: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
