// The exposition text of a report: labels that device text cannot break, and a success metric
// that no missing client or failed query can leave at 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/veskctl/prometheus.h"

namespace veskctl {
namespace {

TEST(Prometheus, LabelValuesEscapeWhatWouldEndThemAndReplaceWhatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::string label;
  };
  const Case kCases[] = {
      {"plain", "6.0.3.1120", "6.0.3.1120"},
      {"backslash", "a\\b", "a\\\\b"},
      {"quote", "say \"hi\"", "say \\\"hi\\\""},
      {"line feed", "one\ntwo", "one\\ntwo"},
      {"UTF-8 kept", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
      {"a stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
      {"a sequence cut short at the end", "ab\xE4\xB8", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : kCases) EXPECT_EQ(PrometheusLabelValue(c.text), c.label) << c.name;
}

MetricSection Ran(const char* name, uint32_t code, uint32_t status) {
  MetricSection s;
  s.name = name;
  s.code = code;
  s.status = status;
  return s;
}

std::string SuccessLine(const std::vector<MetricSection>& sections, bool success) {
  const std::string text = PrometheusReport(sections, 0.5, success);
  const size_t at = text.find("\nvesk_report_success ");
  return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(Prometheus, TheReportSucceedsOnlyWhenEveryQueryRanOrIsNotOffered) {
  MetricSection missing = Ran("FWU_GetVersion", 0x10000000, 0);
  missing.available = false;
  MetricSection unasked = Ran("CFG_GetNetworkState", 0x04000013, 0);
  unasked.asked = false;
  struct Case {
    const char* name;
    std::vector<MetricSection> sections;
    bool success;
    const char* line;
  };
  const Case kCases[] = {
      {"all ran", {Ran("CFG_GetPID ", 0x0400003B, 0)}, true, "vesk_report_success 1"},
      {"not supported is no failure",
       {Ran("CFG_GetNetworkState", 0x04000013, 2066)},
       true,
       "vesk_report_success 1"},
      {"a failed query", {Ran("CFG_GetPID ", 0x0400003B, 2068)}, true, "vesk_report_success 0"},
      {"a missing client",
       {Ran("CFG_GetPID ", 0x0400003B, 0), missing},
       true,
       "vesk_report_success 0"},
      {"the firmware stopped answering",
       {Ran("CFG_GetPID ", 0x0400003B, 0), unasked},
       true,
       "vesk_report_success 0"},
      {"no device: nothing ran", {}, false, "vesk_report_success 0"},
  };
  for (const Case& c : kCases) EXPECT_EQ(SuccessLine(c.sections, c.success), c.line) << c.name;
}

TEST(Prometheus, EachFamilyIsDeclaredOnceAndHoldsItsSamplesTogether) {
  MetricSection first = Ran("CFG_GetCertificateHashEntry", 0x0400002D, 0);
  first.hasHandle = true;
  first.handle = 1;
  MetricSection second = first;
  second.handle = 5;
  second.hasFirmwareStatus = true;
  second.firmwareStatus = 12;
  const std::string text =
      PrometheusReport({first, Ran("CFG_GetPID ", 0x0400003B, 0), second}, 1.25, true);
  EXPECT_NE(text.find("vesk_report_duration_seconds 1.250\n"), std::string::npos) << text;
  EXPECT_NE(text.find("vesk_command_status{command=\"CFG_GetPID\",code=\"0x0400003B\"} 0\n"),
            std::string::npos)
      << text;
  const std::string statuses =
      "# TYPE vesk_command_status gauge\n"
      "vesk_command_status{command=\"CFG_GetCertificateHashEntry\",code=\"0x0400002D\","
      "handle=\"1\"} 0\n"
      "vesk_command_status{command=\"CFG_GetPID\",code=\"0x0400003B\"} 0\n"
      "vesk_command_status{command=\"CFG_GetCertificateHashEntry\",code=\"0x0400002D\","
      "handle=\"5\"} 0\n";
  EXPECT_NE(text.find(statuses), std::string::npos) << text;
  for (const char* family : {"vesk_command_status", "vesk_command_firmware_status"}) {
    const std::string type = std::string("# TYPE ") + family + " gauge\n";
    const size_t at = text.find(type);
    ASSERT_NE(at, std::string::npos) << family;
    EXPECT_EQ(text.find(type, at + 1), std::string::npos) << family;
  }
}

}  // namespace
}  // namespace veskctl
