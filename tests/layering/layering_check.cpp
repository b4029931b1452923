// Reads every include line of the library, the simulator and the tools, and fails on any
// that runs up a floor or sideways, or that names a header without its folder. Run as
//   vesk_layering SOURCE_ROOT
// It prints one line per offending include, "file:line: reason", and exits 1 when there is any.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder and the folders its files may include from: itself and what lies below it. A
// file belongs to the longest folder that holds it; an include "a/b/c.h" reaches the
// longest folder that is a prefix of it.
struct Floor {
  const char* folder;  // as included: "protocol", "sim/profile", "tools/veskctl"
  const char* path;    // where it lies, from the source root
  std::vector<std::string> mayInclude;
};

const std::vector<Floor>& Floors() {
  static const std::vector<Floor> kFloors = {
      {"protocol", "src/protocol", {}},
      {"platform", "src/platform", {}},
      {"transport", "src/transport", {"platform", "protocol"}},
      {"framework", "src/framework", {"transport", "platform", "protocol"}},
      {"commands", "src/commands", {"framework", "transport", "platform", "protocol"}},
      {"fwu", "src/fwu", {"framework", "transport", "platform", "protocol"}},
      {"startup",
       "src/startup",
       {"commands", "fwu", "framework", "transport", "platform", "protocol"}},
      {"api",
       "src/api",
       {"startup", "commands", "fwu", "framework", "transport", "platform", "protocol"}},
      // The simulated machine is a platform backend: it may use what the device shares with
      // the library (protocol) and the seam it serves (platform), nothing above them.
      {"sim/text", "sim/text", {}},
      {"sim", "sim", {"platform", "protocol"}},
      {"sim/fault_script", "sim/fault_script", {"platform"}},
      {"sim/firmware", "sim/firmware", {"sim", "sim/text", "protocol"}},
      {"sim/profile",
       "sim/profile",
       {"sim/firmware", "sim/fault_script", "sim", "sim/text", "platform", "protocol"}},
      {"sim/win32",
       "sim/win32",
       {"sim/profile", "sim/firmware", "sim/fault_script", "sim", "sim/text", "platform",
        "protocol"}},
      {"tools/veskctl",
       "tools/veskctl",
       {"api", "startup", "commands", "fwu", "framework", "transport", "platform", "protocol",
        "sim/profile", "sim", "sim/text"}},
  };
  return kFloors;
}

// Third-party headers the library proper may not use: the Windows DLL carries no JSON or
// command-line library.
const char* const kOutsideTheLibrary[] = {"nlohmann/", "CLI/"};

// The floor whose folder is the longest prefix of a path ("sim/profile/writer.h"), by the
// given member (folder for includes, path for files).
const Floor* LongestPrefix(const std::string& path, bool byFilePath) {
  const Floor* best = nullptr;
  size_t bestLength = 0;
  for (const Floor& f : Floors()) {
    const std::string prefix = std::string(byFilePath ? f.path : f.folder) + "/";
    if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > bestLength) {
      best = &f;
      bestLength = prefix.size();
    }
  }
  return best;
}

bool IsSource(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".h" || e == ".cpp" || e == ".c";
}

// The included name and whether it is quoted, for a line that is an include directive.
bool ParseInclude(const std::string& line, std::string* name, bool* quoted) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return false;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return false;
  const char close = line[i] == '"' ? '"' : '>';
  const size_t end = line.find(close, i + 1);
  if (end == std::string::npos) return false;
  *quoted = close == '"';
  *name = line.substr(i + 1, end - i - 1);
  return true;
}

bool IsLibrary(const Floor& f) {
  return std::string(f.path).compare(0, 4, "src/") == 0;
}

// Why the include is refused, or "" when it is fine.
std::string Judge(const Floor& from, const std::string& name, bool quoted) {
  const Floor* to = LongestPrefix(name, false);
  if (!quoted) {
    if (to != nullptr) return "<" + name + "> is a header of this project: include it in quotes";
    if (IsLibrary(from)) {
      for (const char* outside : kOutsideTheLibrary) {
        if (name.compare(0, std::string(outside).size(), outside) == 0) {
          return "<" + name + "> is no part of the library";
        }
      }
    }
    return "";
  }
  if (to == nullptr) {
    return "\"" + name + "\" names no floor: include it from its folder (\"protocol/wire.h\")";
  }
  if (to == &from) return "";
  const std::vector<std::string>& allowed = from.mayInclude;
  if (std::find(allowed.begin(), allowed.end(), to->folder) != allowed.end()) return "";
  return std::string(from.folder) + " may not include " + to->folder + " (\"" + name + "\")";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE_ROOT\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<fs::path> files;
  for (const char* top : {"src", "sim", "tools"}) {
    if (!fs::is_directory(root / top)) continue;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root / top, error), end; !error && it != end;
         it.increment(error)) {
      if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
    }
    if (error) {
      std::fprintf(stderr, "%s: cannot read: %s\n", (root / top).string().c_str(),
                   error.message().c_str());
      return 2;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no sources under src, sim or tools\n", root.string().c_str());
    return 2;
  }
  std::sort(files.begin(), files.end());

  int offences = 0;
  for (const fs::path& file : files) {
    const std::string relative = file.lexically_relative(root).generic_string();
    const Floor* floor = LongestPrefix(relative, true);
    if (floor == nullptr) {
      std::printf("%s: lies in no floor\n", relative.c_str());
      ++offences;
      continue;
    }
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::string name;
      bool quoted = false;
      if (!ParseInclude(line, &name, &quoted)) continue;
      const std::string why = Judge(*floor, name, quoted);
      if (why.empty()) continue;
      std::printf("%s:%d: %s\n", relative.c_str(), number, why.c_str());
      ++offences;
    }
  }
  if (offences != 0) {
    std::printf("%d include%s run against the floors\n", offences, offences == 1 ? "" : "s");
    return 1;
  }
  std::printf("%zu files, every include runs down\n", files.size());
  return 0;
}
