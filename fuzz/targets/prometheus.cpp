// The metrics of a report from any sections a device could make the report hold: names and
// values of any bytes, repeated components, entries and handles. What comes out is always the
// text exposition format that a textfile collector accepts: every line a family's HELP or
// TYPE, once and before its samples, or a sample of well-formed name and labels whose values
// are escaped UTF-8; each family's samples together; no series twice; and the report's
// success once, 1 only when every query ran or is not offered.
#include <VeskCommands.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/inputs.h"
#include "protocol/catalogue.h"
#include "tools/veskctl/prometheus.h"

namespace vesk::fuzz {
namespace {

std::string Text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

bool NameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool NamePart(char c) {
  return NameStart(c) || (c >= '0' && c <= '9');
}

// A metric or label name at text[at]; its end, or npos.
size_t NameEnd(const std::string& text, size_t at) {
  if (at >= text.size() || !NameStart(text[at])) return std::string::npos;
  while (at < text.size() && NamePart(text[at])) ++at;
  return at;
}

// A label value's text after its opening quote: escapes \\, \" and \n only, UTF-8 as the
// renderer's own check of it says. The position after the closing quote, or npos.
size_t LabelValueEnd(const std::string& line, size_t at) {
  std::string raw;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') break;
    if (c == '\\') {
      if (++at == line.size()) return std::string::npos;
      if (line[at] != '\\' && line[at] != '"' && line[at] != 'n') return std::string::npos;
      raw += line[at] == 'n' ? '\n' : line[at];
      continue;
    }
    raw += c;
  }
  if (at >= line.size()) return std::string::npos;
  // Valid UTF-8 reads back to itself through the label writer, escapes apart.
  std::string unescaped;
  for (const char c : raw) {
    if (c != '\\' && c != '"' && c != '\n') unescaped += c;
  }
  VESK_FUZZ_REQUIRE(veskctl::PrometheusLabelValue(unescaped) == unescaped,
                    "a label value that is not UTF-8: " + line);
  return at + 1;
}

void CheckExposition(const std::string& text, bool wantSuccess) {
  VESK_FUZZ_REQUIRE(!text.empty() && text.back() == '\n', "the exposition ends mid-line");
  std::set<std::string> series, families, helped, typed;
  std::string family;  // the one whose samples are being written
  int successes = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
      const size_t nameEnd = NameEnd(line, 7);
      VESK_FUZZ_REQUIRE(
          nameEnd != std::string::npos && nameEnd < line.size() && line[nameEnd] == ' ',
          "a comment without a metric name: " + line);
      const std::string name = line.substr(7, nameEnd - 7);
      auto& seen = line[2] == 'H' ? helped : typed;
      VESK_FUZZ_REQUIRE(seen.insert(name).second, "a family declared twice: " + line);
      VESK_FUZZ_REQUIRE(families.count(name) == 0, "a family declared after its samples");
      if (line[2] == 'T') VESK_FUZZ_REQUIRE(line.substr(nameEnd) == " gauge", line);
      continue;
    }
    size_t at = NameEnd(line, 0);
    VESK_FUZZ_REQUIRE(at != std::string::npos, "a sample without a name: " + line);
    const std::string name = line.substr(0, at);
    if (at < line.size() && line[at] == '{') {
      std::set<std::string> labelNames;
      do {
        ++at;
        const size_t labelEnd = NameEnd(line, at);
        VESK_FUZZ_REQUIRE(labelEnd != std::string::npos && labelEnd + 1 < line.size() &&
                              line[labelEnd] == '=' && line[labelEnd + 1] == '"',
                          "a malformed label: " + line);
        VESK_FUZZ_REQUIRE(labelNames.insert(line.substr(at, labelEnd - at)).second,
                          "a label twice in one sample: " + line);
        at = LabelValueEnd(line, labelEnd + 2);
        VESK_FUZZ_REQUIRE(at != std::string::npos && at < line.size(),
                          "a label value not closed: " + line);
      } while (line[at] == ',');
      VESK_FUZZ_REQUIRE(line[at] == '}', "labels not closed: " + line);
      ++at;
    }
    VESK_FUZZ_REQUIRE(at < line.size() && line[at] == ' ', "no value: " + line);
    const std::string value = line.substr(at + 1);
    VESK_FUZZ_REQUIRE(!value.empty() && value.find_first_not_of("0123456789.") == std::string::npos,
                      "a value that is not a number: " + line);
    VESK_FUZZ_REQUIRE(typed.count(name) == 1, "a sample of an undeclared family: " + line);
    VESK_FUZZ_REQUIRE(series.insert(line.substr(0, at)).second, "a series twice: " + line);
    if (name != family) {
      VESK_FUZZ_REQUIRE(families.insert(name).second, "a family's samples apart: " + line);
      family = name;
    }
    if (name == "vesk_report_success") {
      ++successes;
      VESK_FUZZ_REQUIRE(value == (wantSuccess ? "1" : "0"), "the wrong success: " + line);
    }
  }
  VESK_FUZZ_REQUIRE(successes == 1, "vesk_report_success not once");
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk::fuzz;
  InputReader in(data, size);
  const PrometheusInput input = PrometheusInput::Read(in);
  std::vector<veskctl::MetricSection> sections;
  bool allRan = true;
  const size_t rows = vesk::kCatalogueSize;
  for (const PrometheusInput::Section& s : input.sections) {
    veskctl::MetricSection m;
    m.code = vesk::kCatalogue[s.row % rows].code;
    m.name = Text(s.name);
    m.available = (s.flags & 1) == 0;
    m.asked = (s.flags & 2) == 0;
    m.hasHandle = (s.flags & 4) != 0;
    m.handle = s.handle;
    m.hasFirmwareStatus = (s.flags & 8) != 0;
    m.firmwareStatus = s.firmwareStatus;
    // The statuses a report sees most, so that the versions and states are reached.
    m.status = s.status < 0x80000000u   ? 0
               : s.status < 0xC0000000u ? VESK_STATUS_NOT_SUPPORTED
                                        : s.status & 0xFFFF;
    for (const PrometheusInput::Node& n : s.nodes) {
      veskctl::ResultNode node{Text(n.name), Text(n.value), {}};
      for (const PrometheusInput::Node& c : n.children) {
        node.children.push_back({Text(c.name), Text(c.value), {}});
      }
      m.result.push_back(node);
    }
    allRan = allRan && m.available && m.asked &&
             (m.status == 0 || m.status == VESK_STATUS_NOT_SUPPORTED);
    sections.push_back(m);
  }
  const bool success = (input.flags & 1) != 0;
  const auto set = (input.flags & 2) != 0 ? veskctl::MetricSet::kFleet : veskctl::MetricSet::kAll;
  CheckExposition(veskctl::PrometheusReport(sections, 1.5, success, set), success && allRan);
  return 0;
}
