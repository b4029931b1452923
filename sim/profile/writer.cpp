#include "sim/profile/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "protocol/wire.h"
#include "sim/profile/reply_faults.h"
#include "sim/text/guid_text.h"
#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

using json = nlohmann::ordered_json;

// Which exchanges are the last capture of their request: walking backwards, the first
// sight of a request is its last capture.
std::vector<bool> LastCaptures(const std::vector<CapturedExchange>& exchanges) {
  std::vector<bool> last(exchanges.size(), false);
  std::set<Bytes> seen;
  // Captures of requests A, B, A give false, true, true: only the second A is final.
  for (size_t i = exchanges.size(); i-- > 0;) last[i] = seen.insert(exchanges[i].request).second;
  return last;
}

json Rules(const std::vector<CapturedExchange>& exchanges) {
  json rules = json::array();
  const std::vector<bool> last = LastCaptures(exchanges);
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const CapturedExchange& x = exchanges[i];
    json rule;
    // Bytes separated by blanks, as a person would type them into a profile.
    rule["request"] = FormatHex(x.request, " ");
    rule["exact"] = true;
    if (x.answer.outcome == MessageEnd::kReply) {
      rule["reply"] = FormatHex(x.answer.reply, " ");
    } else {
      rule["fault"] = FaultName(x.answer.outcome);
    }
    if (!last[i]) rule["times"] = 1;
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace

std::string WriteCapturedProfile(const Capture& capture) {
  json root;
  if (!capture.description.empty()) root["description"] = capture.description;
  if (!capture.comment.empty()) root["comment"] = capture.comment;
  json& device = root["device"];
  device["present"] = true;
  const Bytes& version = capture.driverVersion;
  if (version.size() == 5) {
    device["driver_version"] = {version[0], version[1], version[2], LoadU16(&version[3])};
  }
  if (!capture.failedConnections.empty()) {
    device["failed_connections"] = capture.failedConnections;
  }
  json& clients = root["clients"];
  clients = json::object();
  for (const CapturedClient& c : capture.clients) {
    json& client = clients[GuidText(c.guid.bytes)];
    client["max_message_length"] = c.maxMessageLength;
    client["replies"] = Rules(c.exchanges);
  }
  return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool WriteCapturedProfileFile(const std::string& path, const Capture& capture, std::string* error) {
  std::string text;
  try {
    text = WriteCapturedProfile(capture);
  } catch (...) {
    *error = path + ": out of memory";
    return false;
  }
  return WriteTextFile(path, text, error);
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing flushes buffered data, so it can fail after a good write. It runs even after a failed
  // write, to release the file.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vesk::sim
