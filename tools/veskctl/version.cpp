#include "tools/veskctl/version.h"

#include <vector>

#include <VeskCommands.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#ifndef VESKCTL_VERSION
#error "VESKCTL_VERSION must be the project's version"
#endif

namespace veskctl {

namespace {

#define VESKCTL_TEXT(x) #x
#define VESKCTL_VERSION_TEXT(a, b, c) VESKCTL_TEXT(a) "." VESKCTL_TEXT(b) "." VESKCTL_TEXT(c)

#if defined(_WIN32)
std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

// "a.b.c.d" from the file's fixed version information; empty when it has none.
std::string FileVersion(const wchar_t* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return "";
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(path, 0, size, data.data())) return "";
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
      info == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return "";
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}
#endif

}  // namespace

Versions CollectVersions() {
  Versions v;
  v.tool = VESKCTL_VERSION;
  v.library = VESKCTL_VERSION_TEXT(VESKCOMMANDS_VERSION_MAJOR, VESKCOMMANDS_VERSION_MINOR,
                                   VESKCOMMANDS_VERSION_PATCH);
#if defined(_WIN32)
  v.windows = true;
  wchar_t self[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n > 0 && n < MAX_PATH) v.toolFileVersion = FileVersion(self);
  // The search a program's LoadLibrary makes: its own folder first.
  wchar_t dll[MAX_PATH + 1] = {};
  const DWORD found = SearchPathW(nullptr, L"VeskCommands.dll", nullptr, MAX_PATH, dll, nullptr);
  if (found > 0 && found < MAX_PATH) {
    v.dllPath = Utf8(dll);
    v.dllFileVersion = FileVersion(dll);
  }
#endif
  return v;
}

std::string VersionsText(const Versions& v) {
  std::string out = "veskctl " + v.tool + "\n";
  out += "VeskCommands library " + v.library + " (built into veskctl)\n";
  if (v.windows) {
    out += "veskctl.exe file version " +
           (v.toolFileVersion.empty() ? std::string("unknown") : v.toolFileVersion) + "\n";
    if (v.dllPath.empty()) {
      out += "VeskCommands.dll: not found\n";
    } else {
      out += "VeskCommands.dll file version " +
             (v.dllFileVersion.empty() ? std::string("unknown") : v.dllFileVersion) + " (" +
             v.dllPath + ")\n";
    }
  }
  return out;
}

namespace {

nlohmann::ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

nlohmann::ordered_json VersionsJson(const Versions& v) {
  nlohmann::ordered_json j = {{"veskctl", v.tool}, {"library", v.library}};
  if (v.windows) {
    j["veskctl_file_version"] = TextOrNull(v.toolFileVersion);
    if (v.dllPath.empty()) {
      j["dll"] = nullptr;
    } else {
      nlohmann::ordered_json dll;
      dll["path"] = v.dllPath;
      dll["file_version"] = TextOrNull(v.dllFileVersion);
      j["dll"] = dll;
    }
  }
  return j;
}

}  // namespace veskctl
