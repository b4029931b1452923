/*
 * Turns a built-in name, a file or a text into a device. LoadProfile settles where the message
 * goes, LoadNamed finds the text, and LoadProfileText parses it and moves the result into a
 * ProfileDevice. A failure travels back as a null pointer with the reason in the message, which
 * LoadProfile finally flattens to one line.
 */
#include "sim/profile/load.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "sim/profile/builtin_profiles.h"
#include "sim/profile/profile.h"
#include "sim/profile/profile_device.h"
#include "sim/text/one_line.h"

namespace vesk::sim {

namespace {

constexpr char kBuiltinPrefix[] = "builtin:";
// A profile is a few kilobytes; anything this large is not one.
constexpr size_t kMaxProfileFile = 16u * 1024 * 1024;

bool ReadFile(const std::string& path, std::string* text, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  std::string data;
  char chunk[4096];
  bool ok = true;
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, f);
    data.append(chunk, n);
    // Checked after each chunk, so at most one chunk beyond the limit is held in memory. A file of
    // exactly 16 MiB still passes.
    if (data.size() > kMaxProfileFile) {
      *error = path + ": larger than 16 MiB, not a profile";
      ok = false;
      break;
    }
    // A short read means the end of the file or an error, and ferror tells them apart. A file of
    // exactly 4096 bytes needs a second read, which returns 0.
    if (n < sizeof chunk) {
      if (std::ferror(f)) {
        *error = path + ": cannot read: " + std::strerror(errno);
        ok = false;
      }
      break;
    }
  }
  std::fclose(f);
  if (ok) *text = std::move(data);
  return ok;
}

}  // namespace

std::shared_ptr<Device> LoadProfileText(const std::string& text, const std::string& source,
                                        std::string* error) {
  std::string ignored;
  // Callers may pass a null error; the message then goes to a local string, and the code below
  // needs no null checks.
  std::string& message = error != nullptr ? *error : ignored;
  try {
    Profile profile;
    if (!ParseProfile(text, source, &profile, &message)) return nullptr;
    return std::make_shared<ProfileDevice>(std::move(profile));
  } catch (const std::bad_alloc&) {
    message = source + ": out of memory";
  } catch (...) {
    message = source + ": the profile cannot be read";
  }
  return nullptr;
}

namespace {

std::shared_ptr<Device> LoadNamed(const std::string& pathOrBuiltin, std::string& message) {
  try {
    // The array's size counts its terminating zero, hence the minus 1: eight characters are
    // compared, and "builtin:v5" leaves "v5". The prefix wins over a file of the same name.
    if (pathOrBuiltin.compare(0, sizeof kBuiltinPrefix - 1, kBuiltinPrefix) == 0) {
      const std::string name = pathOrBuiltin.substr(sizeof kBuiltinPrefix - 1);
      for (const BuiltinProfile& p : BuiltinProfiles()) {
        if (name == p.name) return LoadProfileText(p.text, pathOrBuiltin, &message);
      }
      std::string names;
      for (const BuiltinProfile& p : BuiltinProfiles()) {
        names += names.empty() ? "" : ", ";
        names += p.name;
      }
      message = pathOrBuiltin + ": no built-in profile of that name (there are " + names + ")";
      return nullptr;
    }
    std::string text;
    if (!ReadFile(pathOrBuiltin, &text, &message)) return nullptr;
    return LoadProfileText(text, pathOrBuiltin, &message);
  } catch (...) {
    message = pathOrBuiltin + ": out of memory";
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<Device> LoadProfile(const std::string& pathOrBuiltin, std::string* error) {
  std::string ignored;
  std::string& message = error != nullptr ? *error : ignored;
  std::shared_ptr<Device> device = LoadNamed(pathOrBuiltin, message);
  if (device != nullptr) return device;
  // The name is the user's, quoted in the message: one line all the same.
  try {
    message = OneLineText(message);
  } catch (...) {
    message = "out of memory";
  }
  return nullptr;
}

std::vector<std::string> BuiltinProfileNames() {
  std::vector<std::string> names;
  for (const BuiltinProfile& p : BuiltinProfiles()) names.emplace_back(p.name);
  return names;
}

}  // namespace vesk::sim
