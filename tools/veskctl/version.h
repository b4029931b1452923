// What --version reports: the tool's version, the library's it was built with, and on Windows
// the file versions in the version resources of veskctl.exe and of the VeskCommands.dll that
// a program beside it would load.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace veskctl {

struct Versions {
  std::string tool;
  std::string library;
  bool windows = false;
  std::string toolFileVersion;  // Windows: veskctl.exe's version resource; empty when unread
  std::string dllPath;          // Windows: the DLL found, empty when none
  std::string dllFileVersion;   // Windows: its version resource; empty when unread
};

Versions CollectVersions();
std::string VersionsText(const Versions& v);
// The members of the JSON document, without format_version.
nlohmann::ordered_json VersionsJson(const Versions& v);

}  // namespace veskctl
