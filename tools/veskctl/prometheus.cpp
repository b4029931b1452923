#include "tools/veskctl/prometheus.h"

#include <cstdio>
#include <map>
#include <set>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "sim/text/hex.h"
#include "tools/veskctl/command_names.h"

namespace veskctl {

namespace {

bool Is(const MetricSection& s, vesk::Row row) {
  return s.code == vesk::CatalogueRow(row).code;
}

// The queries whose one leaf is a state, and the state set each becomes.
struct StateSet {
  vesk::Row row;
  const char* leaf;
  const char* metric;
  const char* help;
};
const StateSet kStateSets[] = {
    {vesk::Row::GetProvisioningState, "ProvisioningState", "vesk_provisioning_state",
     "The provisioning state."},
    {vesk::Row::GetProvisioningMode, "ProvisioningMode", "vesk_provisioning_mode",
     "The provisioning mode."},
    {vesk::Row::GetNetworkState, "NetworkState", "vesk_network_state",
     "The network interface's state."},
    {vesk::Row::GetEndOfPostState, "BiosMode", "vesk_end_of_post_state",
     "Where the BIOS is in its boot."},
    {vesk::Row::GetRemoteAccessConnectionStatus, "RemoteAccessConnectionStatus",
     "vesk_remote_access_connection_state", "The remote access connection's state."},
};

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2)) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) >> 6) != 0x2) return 0;
  }
  const unsigned char d = n > 1 ? byte(i + 1) : 0;
  // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
  if ((n == 3 && c == 0xE0 && d < 0xA0) || (n == 3 && c == 0xED && d >= 0xA0) ||
      (n == 4 && c == 0xF0 && d < 0x90) || (n == 4 && (c > 0xF4 || (c == 0xF4 && d >= 0x90)))) {
    return 0;
  }
  return n;
}

using Labels = std::vector<std::pair<std::string, std::string>>;

// Families in the order they first appear, each with its samples together, as the format
// requires. A series is written once: device bytes can list a component twice, or two names
// that fold to the same label text, and a collector refuses a file that repeats a series, so
// the first sample of a series stands and a later one is dropped.
class Exposition {
 public:
  void Sample(const std::string& metric, const char* help, const Labels& labels,
              const std::string& value) {
    std::string series = metric;
    if (!labels.empty()) {
      series += "{";
      for (size_t i = 0; i < labels.size(); ++i) {
        series += (i == 0 ? "" : ",") + labels[i].first + "=\"" +
                  PrometheusLabelValue(labels[i].second) + "\"";
      }
      series += "}";
    }
    if (!written_.insert(series).second) return;
    auto it = index_.find(metric);
    if (it == index_.end()) {
      it = index_.emplace(metric, families_.size()).first;
      families_.push_back(
          {"# HELP " + metric + " " + help + "\n# TYPE " + metric + " gauge\n", ""});
    }
    families_[it->second].second += series + " " + value + "\n";
  }

  std::string Text() const {
    std::string out;
    for (const auto& f : families_) out += f.first + f.second;
    return out;
  }

 private:
  std::map<std::string, size_t> index_;
  std::set<std::string> written_;
  std::vector<std::pair<std::string, std::string>> families_;
};

const ResultNode* Find(const std::vector<ResultNode>& nodes, const std::string& name) {
  for (const ResultNode& n : nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

// A dotted version of one to four decimal parts, each below 10,000, as one number that orders
// as the versions do (6.0.3.1120 is 6000000031120; missing parts are 0). Every such number is
// written only when it is below 2^53, which a float64 sample holds exactly. False for any other
// text.
bool VersionNumber(const std::string& text, std::string* number) {
  uint64_t parts[4] = {0, 0, 0, 0};
  size_t part = 0, digits = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0 || ++part == 4) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      parts[part] = parts[part] * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  const uint64_t value = ((parts[0] * 10000 + parts[1]) * 10000 + parts[2]) * 10000 + parts[3];
  if (value >= (uint64_t{1} << 53)) return false;
  *number = std::to_string(value);
  return true;
}

void Versions(const MetricSection& s, MetricSet set, Exposition* e) {
  if (Is(s, vesk::Row::GetCodeVersions)) {
    if (const ResultNode* bios = Find(s.result, "BiosVersion")) {
      e->Sample("vesk_bios_info", "The BIOS version.", {{"version", bios->value}}, "1");
    }
    if (const ResultNode* versions = Find(s.result, "Versions")) {
      for (const ResultNode& v : versions->children) {
        e->Sample("vesk_component_version_info", "Each firmware component's version.",
                  {{"component", v.name}, {"version", v.value}}, "1");
      }
      for (const ResultNode& v : versions->children) {
        std::string number;
        if (!VersionNumber(v.value, &number)) continue;
        e->Sample("vesk_component_version_number",
                  "Each component's dotted version as one number that orders as the versions "
                  "do: parts of up to four digits, 6.0.3.1120 is 6000000031120.",
                  {{"component", v.name}}, number);
      }
    }
  } else if (Is(s, vesk::Row::GetInterfaceVersion)) {
    if (const ResultNode* v = Find(s.result, "Version")) {
      e->Sample("vesk_interface_version_info", "The host interface's version.",
                {{"version", v->value}}, "1");
    }
  } else if (Is(s, vesk::Row::FwuGetVersion)) {
    Labels labels;
    for (const char* leaf : {"CodeVersion", "FWVersion"}) {
      if (const ResultNode* v = Find(s.result, leaf)) labels.push_back({leaf, v->value});
    }
    if (!labels.empty()) {
      labels[0].first = "code_version";
      if (labels.size() > 1) labels[1].first = "fw_version";
      e->Sample("vesk_firmware_update_info", "The versions the firmware-update client reports.",
                labels, "1");
    }
  } else if (Is(s, vesk::Row::GetOrvState) && set == MetricSet::kAll) {
    if (const ResultNode* data = Find(s.result, "StateData")) {
      for (const ResultNode& v : data->children) {
        bool number = !v.value.empty() && v.value.size() < 20;
        for (char c : v.value) number = number && c >= '0' && c <= '9';
        if (number) {
          e->Sample("vesk_orv_state_data", "The fields of the ORV state block.",
                    {{"field", v.name}}, v.value);
        }
      }
    }
  }
  for (const StateSet& state : kStateSets) {
    if (!Is(s, state.row)) continue;
    // The state the firmware is in; the others are not listed, whose words only the library
    // holds.
    if (const ResultNode* leaf = Find(s.result, state.leaf)) {
      e->Sample(state.metric, state.help, {{state.metric, leaf->value}}, "1");
    }
  }
}

}  // namespace

std::string PrometheusLabelValue(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.append(text, i, n);
    }
    i += n;
  }
  return out;
}

std::string PrometheusReport(const std::vector<MetricSection>& sections, double seconds,
                             bool success, MetricSet set) {
  const bool all = set == MetricSet::kAll;
  Exposition e;
  bool allRan = true;
  for (const MetricSection& s : sections) {
    allRan = allRan && s.available && s.asked &&
             (s.status == 0 || s.status == VESK_STATUS_NOT_SUPPORTED);
  }
  e.Sample("vesk_report_success",
           "1 when every query ran or is not offered by this firmware; 0 when one failed, its "
           "firmware client is missing, the firmware stopped answering, or there was no device.",
           {}, success && allRan ? "1" : "0");
  if (all) {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", seconds);
    e.Sample("vesk_report_duration_seconds", "How long the report took.", {}, duration);
  }
  for (const MetricSection& s : sections) {
    Labels labels = {{"command", TrimTrailingBlanks(s.name)},
                     {"code", vesk::sim::CodeText(s.code)}};
    if (s.hasHandle) labels.push_back({"handle", std::to_string(s.handle)});
    // The fleet's set keeps only the samples that say something is wrong, which the alerts
    // look for; a query that ran well adds nothing to it.
    if (all || !s.available) {
      e.Sample("vesk_command_available",
               "1 when the query's firmware client is there; 0 when it is missing.", labels,
               s.available ? "1" : "0");
    }
    if (!s.available) continue;
    if (all || !s.asked) {
      e.Sample("vesk_command_asked",
               "1 when the query was put to the firmware; 0 when the report had stopped asking, "
               "as the firmware no longer answered.",
               labels, s.asked ? "1" : "0");
    }
    if (!s.asked) continue;
    if (all || (s.status != 0 && s.status != VESK_STATUS_NOT_SUPPORTED)) {
      e.Sample("vesk_command_status",
               "The library's status of the query: 0 ran, 2066 not supported by this firmware, "
               "any other a failure.",
               labels, std::to_string(s.status));
    }
    if (s.hasFirmwareStatus && all) {
      e.Sample("vesk_command_firmware_status", "The status the firmware answered the query with.",
               labels, std::to_string(s.firmwareStatus));
    }
    if (s.status == 0) Versions(s, set, &e);
  }
  return e.Text();
}

}  // namespace veskctl
