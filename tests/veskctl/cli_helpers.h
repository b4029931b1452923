// What the tests of veskctl's subcommands share: the device's request log, wire codes and hex,
// and the headings and leaves of the text the tool prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "sim/text/hex.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {

// The requests the simulated device saw, as their hex.
inline std::vector<std::string> LoggedRequests(const std::string& logPath) {
  std::vector<std::string> requests;
  for (const std::string& line : Lines(ReadFile(logPath))) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    if (entry.contains("request")) requests.push_back(entry["request"]);
  }
  return requests;
}

// A code as the little-endian hex it has in a request header.
inline std::string WireCodeHex(uint32_t code) {
  uint8_t bytes[4];
  vesk::StoreU32(bytes, code);
  return vesk::sim::FormatHex(bytes, sizeof bytes);
}

// "0a1b" as "0a 1b".
inline std::string Spaced(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vesk::sim::ParseHex(hex, vesk::sim::HexSyntax::kProfile, &bytes, &error)) << error;
  return vesk::sim::FormatHex(bytes, " ");
}

inline std::string TrimmedName(const vesk::CatalogueEntry& e) {
  std::string name = e.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

inline std::string Heading(const vesk::CatalogueEntry& e, const std::string& item = "") {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
  return "=== " + TrimmedName(e) + " (" + code + ")" + (item.empty() ? "" : " " + item) + " ===";
}

// The value of a top-level "name = value" line.
inline std::string LeafValue(const std::string& text, const std::string& name) {
  for (const std::string& line : Lines(text)) {
    if (line.rfind(name + " = ", 0) == 0) return line.substr(name.size() + 3);
  }
  return "<absent>";
}

inline std::string HexOf(const std::string& text) {
  std::string hex;
  for (unsigned char c : text) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  return hex;
}

}  // namespace veskctl
