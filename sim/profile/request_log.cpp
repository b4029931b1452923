#include "sim/profile/request_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "sim/text/guid_text.h"
#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

void Append(const nlohmann::ordered_json& line) {
  const char* path = std::getenv("VESK_DEVICE_LOG");
  if (path == nullptr || *path == '\0') return;
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // Texts from the firmware model are byte strings: bytes that are no UTF-8 are replaced
  // rather than breaking the line. One write per line in append mode: lines of several processes
  // sharing the log do not interleave.
  std::FILE* f = std::fopen(path, "ab");
  if (f == nullptr) {
    static bool reported = false;
    if (!reported) {
      reported = true;
      std::fprintf(stderr, "VESK_DEVICE_LOG: cannot open %s: %s\n", path, std::strerror(errno));
    }
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace

void LogRequest(const uint8_t* guid, const uint8_t* request, uint32_t length) {
  if (std::getenv("VESK_DEVICE_LOG") == nullptr) return;
  nlohmann::ordered_json line;
  line["client"] = GuidText(guid);
  line["request"] = request == nullptr ? std::string() : FormatHex(request, length);
  Append(line);
}

void LogClientEvent(const uint8_t* guid, const char* key, const std::string& value) {
  if (std::getenv("VESK_DEVICE_LOG") == nullptr) return;
  nlohmann::ordered_json line;
  line["client"] = GuidText(guid);
  line[key] = value;
  Append(line);
}

}  // namespace vesk::sim
