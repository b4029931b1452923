// Writes veskctl's man page or one of its shell completions from its command-line definition:
//   veskctl_docgen man|bash|zsh FILE
#include <cstdio>
#include <string>

#include "tools/veskctl/cli.h"
#include "tools/veskctl/device_choice.h"

int main(int argc, char** argv) {
  // Bad usage and an unknown kind exit with 2, a file that cannot be written with 1. The text is
  // built before the file is opened, so an unknown kind leaves an existing file untouched.
  if (argc != 3) {
    std::fprintf(stderr, "usage: veskctl_docgen man|bash|zsh FILE\n");
    return 2;
  }
  veskctl::Options options;
  const auto cli = veskctl::BuildCli(&options, veskctl::SimulatedFirmware());
  const std::string kind = argv[1];
  std::string text;
  if (kind == "man") {
    text = veskctl::ManPage(*cli);
  } else if (kind == "bash") {
    text = veskctl::BashCompletion(*cli);
  } else if (kind == "zsh") {
    text = veskctl::ZshCompletion(*cli);
  } else {
    std::fprintf(stderr, "veskctl_docgen: unknown kind '%s'\n", argv[1]);
    return 2;
  }
  const std::string path = argv[2];
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The null test comes first to keep fclose off a null stream, and fclose comes before the write
  // result so that the file is closed after a short write too. Its own result counts because
  // buffered bytes may fail only then.
  if (f == nullptr || std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "veskctl_docgen: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
