#include "sim/profile/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

// Bytes separated by blanks, as a person would type them into a profile.
std::string SpacedHex(const Bytes& bytes) {
  const std::string digits = ToHex(bytes);
  std::string text;
  text.reserve(digits.size() * 3 / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    if (i != 0) text.push_back(' ');
    text.append(digits, i, 2);
  }
  return text;
}

// Which exchanges are the last capture of their request: walking backwards, the first
// sight of a (client, request) pair is its last capture.
std::vector<bool> LastCaptures(const std::vector<CapturedExchange>& exchanges) {
  std::vector<bool> last(exchanges.size(), false);
  std::set<std::pair<std::string, Bytes>> seen;
  for (size_t i = exchanges.size(); i-- > 0;) {
    const CapturedExchange& x = exchanges[i];
    const std::string client(reinterpret_cast<const char*>(x.client.bytes), sizeof x.client.bytes);
    last[i] = seen.emplace(client, x.request).second;
  }
  return last;
}

}  // namespace

std::string WriteCapturedProfile(const std::vector<CapturedExchange>& exchanges,
                                 const CaptureOptions& options) {
  nlohmann::ordered_json root;
  if (!options.description.empty()) root["description"] = options.description;
  root["device"]["present"] = true;
  const std::vector<bool> last = LastCaptures(exchanges);
  nlohmann::ordered_json& clients = root["clients"];
  clients = nlohmann::ordered_json::object();
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const CapturedExchange& x = exchanges[i];
    nlohmann::ordered_json& client = clients[GuidToCanonical(x.client.bytes)];
    if (client.is_null()) {
      client["max_message_length"] = options.maxMessageLength;
      client["replies"] = nlohmann::ordered_json::array();
    }
    nlohmann::ordered_json rule;
    rule["request"] = SpacedHex(x.request);
    rule["exact"] = true;
    if (x.fault == Fault::kNone) {
      rule["reply"] = SpacedHex(x.reply);
    } else {
      rule["fault"] = FaultName(x.fault);
    }
    if (!last[i]) rule["times"] = 1;
    client["replies"].push_back(std::move(rule));
  }
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool WriteCapturedProfileFile(const std::string& path,
                              const std::vector<CapturedExchange>& exchanges,
                              const CaptureOptions& options, std::string* error) {
  std::string text;
  try {
    text = WriteCapturedProfile(exchanges, options);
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
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vesk::sim
