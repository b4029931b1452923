// veskctl --capture FILE where FILE, its folder or the standard streams are hostile, as they may
// be for a tool run as root: every row states the exit code, what FILE is afterwards, that no
// temporary is left and that nothing was written outside FILE's folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/test_env.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using vesk::test::ReadFile;
using vesk::test::TempPath;

bool IsRoot() {
  return geteuid() == 0;
}

// One entry as a test compares it: its type, and its text or where it links to.
std::string Describe(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  }
  if (S_ISREG(st.st_mode)) {
    const std::string text = ReadFile(path);
    return "file: " + text.substr(0, 24) + " (" + std::to_string(text.size()) + " bytes)";
  }
  if (S_ISDIR(st.st_mode)) return "directory";
  if (S_ISCHR(st.st_mode)) return "character device";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "other";
}

// Every entry of a folder, described.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") entries[name] = Describe(folder + "/" + name);
  }
  closedir(dir);
  return entries;
}

bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

enum class Streams { kOpen, kStdoutClosed, kStderrClosed };
const char* StreamsName(Streams s) {
  switch (s) {
    case Streams::kOpen:
      return "streams open";
    case Streams::kStdoutClosed:
      return "stdout closed";
    case Streams::kStderrClosed:
      return "stderr closed";
  }
  return "";
}

// Runs veskctl in cwd with the streams as asked: an open standard output goes to outPath, an
// open standard error to errPath. Its exit code, or -1 when it did not exit.
int RunVeskctl(const std::string& cwd, const std::vector<std::string>& args, Streams streams,
               const std::string& outPath, const std::string& errPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The file that stays is opened while the stream to close is still open, so that it
    // cannot take that stream's descriptor.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    if (streams == Streams::kStdoutClosed) close(1);
    if (streams == Streams::kStderrClosed) close(2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    std::string program = VESKCTL_PATH;
    argv.push_back(&program[0]);
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The folders of one row: FILE's folder, one beside it that links may point into, and the
// working directory of the run; the run's output and error files lie above them.
struct Place {
  std::string root, dir, elsewhere, work;
};

// What FILE is after the run.
enum class After { kUntouched, kCapture };

struct Row {
  const char* name;
  // Makes FILE (or not) in p.dir and returns its path.
  std::function<std::string(const Place& p)> make;
  int exitCode;              // with the streams open, and with standard error closed
  int exitCodeStdoutClosed;  // the output cannot be written: no capture is kept either
  After after;
  // Needs root, for a device node or a file system of its own mounted on p.dir:
  // "" none, "full" a tmpfs that is full, "read-only" a read-only tmpfs.
  bool root;
  const char* mount;
};

std::string Named(const Place& p, const std::string& name) {
  return p.dir + "/" + name;
}

// path relative to the working directory: a socket's name is short.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path) << path;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

TEST_F(VeskctlTest, ACaptureOnlyEverReplacesARegularFile) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string base = std::string(cwd) + "/" + TempPath("hostile");

  const Row kRows[] = {
      {"missing", [](const Place& p) { return Named(p, "new.json"); }, 0, 4, After::kCapture, false,
       ""},
      {"regular",
       [](const Place& p) {
         WriteText(Named(p, "old.json"), "old");
         return Named(p, "old.json");
       },
       0, 4, After::kCapture, false, ""},
      {"read-only regular",
       [](const Place& p) {
         WriteText(Named(p, "ro.json"), "old");
         chmod(Named(p, "ro.json").c_str(), 0444);
         return Named(p, "ro.json");
       },
       0, 4, After::kCapture, false, ""},
      {"device node",
       [](const Place& p) {
         mknod(Named(p, "null").c_str(), S_IFCHR | 0666, makedev(1, 3));
         return Named(p, "null");
       },
       2, 2, After::kUntouched, true, ""},
      {"FIFO",
       [](const Place& p) {
         mkfifo(Named(p, "fifo").c_str(), 0600);
         return Named(p, "fifo");
       },
       2, 2, After::kUntouched, false, ""},
      {"socket",
       [](const Place& p) {
         MakeSocket(TempPath("hostile") + "/dir/sock");
         return Named(p, "sock");
       },
       2, 2, After::kUntouched, false, ""},
      {"directory",
       [](const Place& p) {
         mkdir(Named(p, "folder").c_str(), 0700);
         return Named(p, "folder");
       },
       2, 2, After::kUntouched, false, ""},
      {"symlink to a regular file",
       [](const Place& p) {
         WriteText(p.elsewhere + "/real.json", "REAL");
         symlink((p.elsewhere + "/real.json").c_str(), Named(p, "link.json").c_str());
         return Named(p, "link.json");
       },
       2, 2, After::kUntouched, false, ""},
      {"dangling symlink",
       [](const Place& p) {
         symlink((p.elsewhere + "/nothing.json").c_str(), Named(p, "dangling.json").c_str());
         return Named(p, "dangling.json");
       },
       2, 2, After::kUntouched, false, ""},
      {"symlink to a device",
       [](const Place& p) {
         symlink("/dev/null", Named(p, "stdout").c_str());
         return Named(p, "stdout");
       },
       2, 2, After::kUntouched, false, ""},
      {"symlink into a folder that cannot be written",
       [](const Place& p) {
         mkdir((p.elsewhere + "/locked").c_str(), 0500);
         symlink((p.elsewhere + "/locked/x.json").c_str(), Named(p, "locked.json").c_str());
         return Named(p, "locked.json");
       },
       2, 2, After::kUntouched, false, ""},
      {"folder not writable",
       [](const Place& p) {
         if (!IsRoot()) chmod(p.dir.c_str(), 0500);
         return Named(p, "x.json");
       },
       5, 5, After::kUntouched, false, "read-only"},
      {"name at the file system's length limit",
       [](const Place& p) {
         const long limit = pathconf(p.dir.c_str(), _PC_NAME_MAX);
         return Named(p, std::string(limit > 0 ? static_cast<size_t>(limit) : 255, 'n'));
       },
       0, 4, After::kCapture, false, ""},
      {"name with a newline", [](const Place& p) { return Named(p, "two\nlines.json"); }, 0, 4,
       After::kCapture, false, ""},
      {"disk full",
       [](const Place& p) {
         WriteText(Named(p, "full.json"), "old");
         Shell("cat /dev/zero > '" + p.dir + "/filler' 2>/dev/null");
         return Named(p, "full.json");
       },
       5, 4, After::kUntouched, true, "full"},
  };

  for (const Row& row : kRows) {
    for (const Streams streams : {Streams::kOpen, Streams::kStdoutClosed, Streams::kStderrClosed}) {
      const std::string what = std::string(row.name) + ", " + StreamsName(streams);
      const std::string mount = row.mount;
      // A file system of its own needs root; without it a folder's mode bits stand in for a
      // read-only one.
      if ((row.root || mount == "full") && !IsRoot()) {
        std::printf("skipped (needs root): %s\n", what.c_str());
        continue;
      }
      Place p{base, base + "/dir", base + "/elsewhere", base + "/work"};
      ASSERT_TRUE(Shell("rm -rf '" + base + "' && mkdir -p '" + p.dir + "' '" + p.elsewhere +
                        "' '" + p.work + "'"));
      bool mounted = false;
      if (!mount.empty() && IsRoot()) {
        const std::string options = mount == "full" ? "size=16k" : "size=16k,ro";
        mounted =
            Shell("mount -t tmpfs -o " + options + " veskctl-test '" + p.dir + "' 2>/dev/null");
        if (!mounted) {
          std::printf("skipped (cannot mount a tmpfs): %s\n", what.c_str());
          continue;
        }
      }
      const std::string file = row.make(p);
      const auto dirBefore = Snapshot(p.dir);
      const auto elsewhereBefore = Snapshot(p.elsewhere);
      const std::string fileBefore = Describe(file);

      const std::string errPath = base + "/stderr";
      // --show-secrets warns on standard error once the capture has been created.
      const int exitCode = RunVeskctl(
          p.work, {"report", "--capture", file, "--show-secrets", "--profile", "default"}, streams,
          base + "/stdout", errPath);
      const std::string err = ReadFile(errPath);

      const int expected =
          streams == Streams::kStdoutClosed ? row.exitCodeStdoutClosed : row.exitCode;
      EXPECT_EQ(exitCode, expected) << what << ": " << err;
      if (streams != Streams::kStderrClosed) {
        EXPECT_TRUE(AllPrefixed(err)) << what << ": " << err;
      } else {
        EXPECT_EQ(err, "") << what;
      }
      // What FILE is: the capture only from a run that wrote all its output.
      const After after = streams == Streams::kStdoutClosed ? After::kUntouched : row.after;
      auto dirAfter = Snapshot(p.dir);
      if (after == After::kCapture) {
        // A profile and nothing else: no message of the tool's landed in it.
        const std::string text = ReadFile(file);
        EXPECT_EQ(Describe(file).rfind("file: {", 0), 0u) << what;
        EXPECT_TRUE(nlohmann::json::accept(text))
            << what << ": " << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        EXPECT_NE(text.find("\"description\": \"Captured by veskctl\""), std::string::npos) << what;
        // Beside it, nothing new and nothing gone.
        dirAfter.erase(file.substr(p.dir.size() + 1));
        auto expectedDir = dirBefore;
        expectedDir.erase(file.substr(p.dir.size() + 1));
        EXPECT_EQ(dirAfter, expectedDir) << what;
      } else {
        EXPECT_EQ(Describe(file), fileBefore) << what;
        EXPECT_EQ(dirAfter, dirBefore) << what << ": a temporary was left, or FILE was changed";
      }
      EXPECT_EQ(Snapshot(p.elsewhere), elsewhereBefore) << what;
      EXPECT_TRUE(Snapshot(p.work).empty()) << what << ": written outside FILE's folder";

      if (mounted) Shell("umount '" + p.dir + "'");
    }
  }
  Shell("chmod -R u+w '" + base + "' 2>/dev/null; rm -rf '" + base + "'");
}

}  // namespace
}  // namespace veskctl
