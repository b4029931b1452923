// What the profile parser makes of files, for the schema tests: one line per file, "ok" or
// the parser's error; or the built-in profiles written out, for the schema to judge.
//   vesk_profile_check FILE...
//   vesk_profile_check --builtins DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/profile/builtin_profiles.h"
#include "sim/profile/load.h"
#include "sim/profile/writer.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--builtins") {
    for (const vesk::sim::BuiltinProfile& p : vesk::sim::BuiltinProfiles()) {
      std::string error;
      const std::string path = std::string(argv[2]) + "/" + p.name + ".json";
      if (!vesk::sim::WriteTextFile(path, p.text, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const bool loaded = vesk::sim::LoadProfileText(text.str(), "profile", &error) != nullptr;
    std::printf("%s\t%s\n", argv[i], loaded ? "ok" : error.c_str());
  }
  return 0;
}
