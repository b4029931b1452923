/*
 * Joins strings into profile JSON, from the single rule up to the whole device, and builds the
 * binary replies that the rules carry as hex. Texts go in as they are, so GUIDs and request
 * prefixes must already be valid between JSON quotes.
 */
#include "tests/support/sim_profiles.h"

#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "sim/text/hex.h"

namespace vesk::test {

std::string RequestPrefix(uint32_t code) {
  // Stops before the length field, so one prefix fits requests of this code whatever their body
  // size.
  return sim::FormatHex(BareRequest(code).data(), kLengthOffset);
}

std::string ClientJson(const char* guid, const std::vector<Rule>& rules,
                       uint32_t maxMessageLength) {
  std::string s = std::string("\"") + guid +
                  "\": {\"max_message_length\": " + std::to_string(maxMessageLength) +
                  ", \"replies\": [";
  for (size_t i = 0; i < rules.size(); ++i) {
    if (i != 0) s += ", ";
    s += "{\"request\": \"" + rules[i].requestPrefix + "\", \"reply\": \"" +
         sim::FormatHex(rules[i].reply) + "\"";
    // 0 stands for unlimited, so the key is left out instead of written as 0.
    if (rules[i].times != 0) s += ", \"times\": " + std::to_string(rules[i].times);
    if (rules[i].delayMs != 0) s += ", \"delay_ms\": " + std::to_string(rules[i].delayMs);
    s += "}";
  }
  return s + "]}";
}

std::string DeviceJson(const std::vector<std::string>& clients) {
  std::string s = "{\"device\": {\"present\": true}, \"clients\": {";
  for (size_t i = 0; i < clients.size(); ++i) {
    if (i != 0) s += ", ";
    s += clients[i];
  }
  return s + "}}";
}

std::string Firmware6(const std::vector<Rule>& xolt) {
  return DeviceJson({ClientJson(kXoltGuidText, xolt),
                     ClientJson(kFwuGuidText, {{"", FwuVersionReply(6, 0, 3, 1120)}})});
}

Bytes FwuVersionReply(uint16_t major, uint16_t minor, uint16_t hotfix, uint16_t build) {
  Bytes b(52, 0);
  StoreU32(&b[0], 1);
  StoreU16(&b[32], major);
  StoreU16(&b[34], minor);
  StoreU16(&b[36], hotfix);
  StoreU16(&b[38], build);
  return b;
}

Bytes CodeVersionsReply(const std::vector<std::pair<std::string, std::string>>& entries) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // An entry takes 44 bytes: a 2-byte length and 20 bytes of text, for the name and again for the
  // version. Two entries make 85 + 88 = 173 bytes, the second starting at 129.
  ReplyBuilder b(0x0400001A, 85 + 44 * n);
  b.Text(16, "BIOS").U32(81, n);
  uint32_t at = 85;
  for (const auto& e : entries) {
    b.U16(at, static_cast<uint16_t>(e.first.size())).Text(at + 2, e.first.c_str());
    b.U16(at + 22, static_cast<uint16_t>(e.second.size())).Text(at + 24, e.second.c_str());
    at += 44;
  }
  return b;
}

}  // namespace vesk::test
