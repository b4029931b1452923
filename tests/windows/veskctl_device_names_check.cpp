// veskctl.exe --capture FILE where FILE is a name Windows keeps for a device, a path into the
// device namespace or a folder, with the standard handles there and missing: each row states
// the exit code, what FILE is afterwards, that no temporary is left and that nothing was
// written outside FILE's folder.
//
//   veskctl_device_names_check VESKCTL.EXE
//
// Exit status 0 when every row holds; each failed check prints one line.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "tests/windows/check_helpers.h"

namespace {

using vesk::wincheck::Check;
using vesk::wincheck::failures;
using vesk::wincheck::Read;

// Every entry of a folder with its attributes and text.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries[name] = directory ? "directory" : "file: " + Read(folder + "\\" + name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return entries;
}

void RemoveTree(const std::string& folder) {
  for (const auto& entry : Snapshot(folder)) {
    const std::string path = folder + "\\" + entry.first;
    if (entry.second == "directory") {
      RemoveTree(path);
    } else {
      DeleteFileA(path.c_str());
    }
  }
  RemoveDirectoryA(folder.c_str());
}

enum class Handles { kPresent, kNoOutput, kNoError };

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// veskctl.exe with the arguments, in folder cwd; a missing standard handle is given as none at
// all. Its exit code, or -1.
int Run(const std::string& exe, const std::string& arguments, const std::string& cwd,
        Handles handles, const std::string& outPath, const std::string& errPath) {
  HANDLE out = Inheritable(outPath);
  HANDLE err = Inheritable(errPath);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = handles == Handles::kNoOutput ? nullptr : out;
  startup.hStdError = handles == Handles::kNoError ? nullptr : err;
  std::string line = "\"" + exe + "\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      cwd.c_str(), &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: veskctl_device_names_check VESKCTL.EXE\n");
    return 2;
  }
  const std::string exe = FullPath(argv[1]);
  const std::string root = FullPath("veskctl_device_names");
  const std::string dir = root + "\\dir";    // FILE's folder for the rows with a folder
  const std::string work = root + "\\work";  // the working directory of every run

  struct Row {
    const char* name;
    std::string file;  // as given on the command line, from work
    int exitCode;      // the same with a standard handle missing: nothing is written
  };
  const Row kRows[] = {
      {"NUL", "NUL", 2},
      {"CON", "CON", 2},
      {"COM1", "COM1", 2},
      {"nul.json", "nul.json", 2},
      {"a device name with blanks and an extension", "Con .txt", 2},
      {"NUL in a folder", dir + "\\NUL", 2},
      {"com1.json in a folder", dir + "\\com1.json", 2},
      {"a path into the device namespace", "\\\\.\\NUL", 2},
      {"a folder", dir, 2},
  };
  for (const Row& row : kRows) {
    for (const Handles handles : {Handles::kPresent, Handles::kNoOutput, Handles::kNoError}) {
      const std::string what =
          std::string(row.name) + (handles == Handles::kPresent    ? ""
                                   : handles == Handles::kNoOutput ? ", no standard output"
                                                                   : ", no standard error");
      RemoveTree(root);
      CreateDirectoryA(root.c_str(), nullptr);
      CreateDirectoryA(dir.c_str(), nullptr);
      CreateDirectoryA(work.c_str(), nullptr);
      std::ofstream(dir + "\\kept.json", std::ios::binary) << "old";
      const auto dirBefore = Snapshot(dir);

      const std::string errPath = root + "\\stderr";
      const int code = Run(exe, "report --capture \"" + row.file + "\"", work, handles,
                           root + "\\stdout", errPath);
      const std::string err = Read(errPath);
      Check(code == row.exitCode, what + ": exit " + std::to_string(code) + ", expected " +
                                      std::to_string(row.exitCode) + ": " + err);
      if (handles != Handles::kNoError) {
        Check(err.find("veskctl: cannot write the capture: ") == 0, what + ": says why: " + err);
      }
      if (handles != Handles::kNoOutput) {
        Check(Read(root + "\\stdout").empty(), what + ": nothing on standard output");
      }
      // No file, no temporary, in FILE's folder or anywhere else the run could reach.
      Check(Snapshot(dir) == dirBefore, what + ": FILE's folder is as it was");
      Check(Snapshot(work).empty(), what + ": nothing written in the working directory");
    }
  }
  RemoveTree(root);
  return failures == 0 ? 0 : 1;
}
