// veskctl's capture file on Windows: created exclusively beside its name, renamed over an
// existing file when committed, gone without a trace when discarded or refused, and never a
// device or a folder.
//
//   veskctl_pending_file_check FOLDER
//
// Exit status 0 when every check holds; each failed check prints one line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/windows/check_helpers.h"
#include "tools/veskctl/safe_file.h"

namespace {

using vesk::wincheck::Check;
using vesk::wincheck::failures;
using vesk::wincheck::Read;

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string path = folder + "\\pending_file_check.json";
  std::remove(path.c_str());
  std::ofstream(path, std::ios::binary) << "old";

  std::string error;
  {
    veskctl::SafeFile file;
    Check(file.Create(path, true, &error) == veskctl::SafeFile::Created::kOk,
          "create beside an existing file: " + error);
    const std::string temporary = file.temporaryPath();
    Check(Exists(temporary), "the temporary exists");
    Check(Read(path) == "old", "the old file stays until the commit");
    Check(file.Commit("new text\n", &error), "commit over an existing file: " + error);
    Check(Read(path) == "new text\n", "the committed text replaced the old file");
    Check(!Exists(temporary), "no temporary after the commit");
  }
  {
    veskctl::SafeFile file;
    Check(file.Create(path, false, &error) == veskctl::SafeFile::Created::kOk, "create: " + error);
    const std::string temporary = file.temporaryPath();
    file.Discard();
    Check(!Exists(temporary), "no temporary after a discard");
    Check(Read(path) == "new text\n", "a discard leaves the file alone");
  }
  {
    veskctl::SafeFile file;
    Check(file.Create(folder + "\\no\\such\\folder\\x.json", false, &error) ==
              veskctl::SafeFile::Created::kFailed,
          "create in a missing folder is refused");
    Check(error.find("no\\such\\folder") != std::string::npos, "the refusal names the file");
  }
  // Names Windows keeps for devices, paths into its device namespace and a folder are
  // refused before anything is created, with or without a folder or an extension.
  const std::string kNotFiles[] = {"NUL",
                                   "CON",
                                   "COM1",
                                   "nul.json",
                                   "Con .txt",
                                   folder + "\\NUL",
                                   folder + "\\lpt1.log",
                                   "\\\\.\\COM1",
                                   "//./pipe/x",
                                   folder};
  for (const std::string& target : kNotFiles) {
    veskctl::SafeFile file;
    Check(file.Create(target, false, &error) == veskctl::SafeFile::Created::kRefused,
          "refused: " + target + " (" + error + ")");
    Check(!file.created(), "nothing created for " + target);
  }
  std::remove(path.c_str());
  return failures == 0 ? 0 : 1;
}
