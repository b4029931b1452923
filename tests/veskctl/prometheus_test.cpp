// The exposition text of a report: labels that device text cannot break, a success metric
// that no missing client or failed query can leave at 1, and no series twice whatever the
// device repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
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

// The sample lines of an exposition (its series and values), comments left out.
std::vector<std::string> Samples(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

std::string SeriesOf(const std::string& sample) {
  return sample.substr(0, sample.rfind(' '));
}

MetricSection CodeVersions(const std::vector<std::pair<std::string, std::string>>& components) {
  MetricSection s = Ran("CFG_GetCodeVersions", 0x0400001A, 0);
  ResultNode versions{"Versions", "", {}};
  for (const auto& c : components) versions.children.push_back({c.first, c.second, {}});
  s.result = {{"Status", "0", {}}, versions};
  return s;
}

// A collector refuses a whole file that repeats a series ("collected before with the same name
// and label values"), so repeats that the device's bytes make must come out once.
TEST(Prometheus, EverySeriesIsWrittenOnceWhateverTheDeviceRepeats) {
  MetricSection handle = Ran("CFG_GetCertificateHashEntry", 0x0400002D, 0);
  handle.hasHandle = true;
  handle.handle = 1;
  struct Case {
    const char* name;
    std::vector<MetricSection> sections;
    std::vector<std::string> wanted;  // samples that must be there, each once
  };
  const Case kCases[] = {
      {"a component listed twice",
       {CodeVersions({{"ORV", "6.0.3.1120"}, {"ORV", "6.0.3.1120"}})},
       {"vesk_component_version_info{component=\"ORV\",version=\"6.0.3.1120\"} 1",
        "vesk_component_version_number{component=\"ORV\"} 6000000031120"}},
      {"a component twice with two versions: two info series, the first one's number",
       {CodeVersions({{"ORV", "6.0.3.1120"}, {"ORV", "5.2.0.1020"}})},
       {"vesk_component_version_info{component=\"ORV\",version=\"6.0.3.1120\"} 1",
        "vesk_component_version_info{component=\"ORV\",version=\"5.2.0.1020\"} 1",
        "vesk_component_version_number{component=\"ORV\"} 6000000031120"}},
      {"two names that are not UTF-8 and fold to the same label",
       {CodeVersions({{"A\xFF", "1.0"}, {"A\xFE", "1.0"}})},
       {"vesk_component_version_info{component=\"A\xEF\xBF\xBD\",version=\"1.0\"} 1"}},
      {"one entry twice",
       {handle, handle},
       {"vesk_command_status{command=\"CFG_GetCertificateHashEntry\",code=\"0x0400002D\","
        "handle=\"1\"} 0"}},
  };
  for (const Case& c : kCases) {
    for (const MetricSet set : {MetricSet::kAll, MetricSet::kFleet}) {
      const std::string text = PrometheusReport(c.sections, 0.5, true, set);
      std::set<std::string> series;
      for (const std::string& sample : Samples(text)) {
        EXPECT_TRUE(series.insert(SeriesOf(sample)).second) << c.name << ": " << sample;
      }
      if (set == MetricSet::kFleet) continue;
      for (const std::string& wanted : c.wanted) {
        EXPECT_NE(text.find(wanted + "\n"), std::string::npos) << c.name << ": " << text;
      }
    }
  }
}

TEST(Prometheus, AVersionIsANumberOnlyWhenItOrdersExactly) {
  struct Case {
    const char* version;
    const char* number;  // nullptr: no number
  };
  const Case kCases[] = {
      {"6.0.3.1120", "6000000031120"},
      {"11.8", "11000800000000"},
      {"1120", "1120000000000000"},
      {"0.0.0.1", "1"},
      {"6.0.3.1120.7", nullptr},
      {"6..3", nullptr},
      {"6.0.", nullptr},
      {"6.10000", nullptr},
      {"v6.0", nullptr},
      {"", nullptr},
      {"9008.0", nullptr},  // 2^53 and above lose digits
  };
  for (const Case& c : kCases) {
    const std::string text = PrometheusReport({CodeVersions({{"ORV", c.version}})}, 0.5, true);
    const std::string line = "vesk_component_version_number{component=\"ORV\"} ";
    const size_t at = text.find(line);
    if (c.number == nullptr) {
      EXPECT_EQ(at, std::string::npos) << c.version;
    } else {
      EXPECT_NE(text.find(line + c.number + "\n"), std::string::npos) << c.version << text;
    }
  }
}

// The fleet's set: what the alerts and the fleet's questions need, and of each query only the
// samples that say something is wrong.
TEST(Prometheus, TheFleetSetKeepsOnlyWhatSaysSomethingIsWrong) {
  MetricSection missing = Ran("FWU_GetVersion", 0x10000000, 0);
  missing.available = false;
  MetricSection unasked = Ran("CFG_GetNetworkState", 0x04000013, 0);
  unasked.asked = false;
  MetricSection failed = Ran("CFG_GetPID ", 0x0400003B, 2068);
  MetricSection ran = CodeVersions({{"ORV", "6.0.3.1120"}});
  ran.hasFirmwareStatus = true;
  const std::string text = PrometheusReport(
      {ran, missing, unasked, failed, Ran("CFG_GetProvisioningMode", 0x04000008, 2066)}, 0.5, true,
      MetricSet::kFleet);
  const std::vector<std::string> expected = {
      "vesk_report_success 0",
      "vesk_component_version_info{component=\"ORV\",version=\"6.0.3.1120\"} 1",
      "vesk_component_version_number{component=\"ORV\"} 6000000031120",
      "vesk_command_available{command=\"FWU_GetVersion\",code=\"0x10000000\"} 0",
      "vesk_command_asked{command=\"CFG_GetNetworkState\",code=\"0x04000013\"} 0",
      "vesk_command_status{command=\"CFG_GetPID\",code=\"0x0400003B\"} 2068",
  };
  std::vector<std::string> samples = Samples(text);
  std::sort(samples.begin(), samples.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(samples, sorted) << text;
}

}  // namespace
}  // namespace veskctl
