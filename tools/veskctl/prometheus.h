// A report as the Prometheus text exposition format, for the textfile collectors of the node
// and Windows exporters: the report's success and duration, each query's library and firmware
// status, the firmware's versions as info metrics and its states as state sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/veskctl/result_tree.h"

namespace veskctl {

// One query of the report as it ran.
struct MetricSection {
  std::string name;  // as the library holds it; a trailing blank is dropped in labels
  uint32_t code = 0;
  bool available = true;  // false: its firmware client is missing, so it did not run
  bool asked = true;      // false: the firmware had stopped answering, so it was not asked
  uint32_t status = 0;    // the library's status, when asked
  bool hasFirmwareStatus = false;
  uint64_t firmwareStatus = 0;     // the result's Status line, when it ran
  std::vector<ResultNode> result;  // empty unless status is 0
  bool hasHandle = false;          // an enumerated entry, read by this handle
  uint32_t handle = 0;
};

// Which series a report writes. kFleet is for very large fleets: the report's success, the
// versions and the states, and of each query's series only the samples that say it is missing,
// was not asked or failed; no duration, firmware statuses or ORV state data.
enum class MetricSet : uint8_t { kAll, kFleet };

// The exposition text. success is the report's own verdict; a query that is not available, not
// asked, or failed other than as "not supported", makes the metric 0 whatever success says.
// Every series appears once, whatever the device's replies repeat.
std::string PrometheusReport(const std::vector<MetricSection>& sections, double seconds,
                             bool success, MetricSet set = MetricSet::kAll);

// A label value as the format writes it: \, " and line feeds escaped, bytes that are not UTF-8
// replaced by U+FFFD.
std::string PrometheusLabelValue(const std::string& text);

}  // namespace veskctl
