#include "tools/veskctl/prometheus.h"

#include <cstdio>
#include <map>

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
// requires.
class Exposition {
 public:
  void Sample(const std::string& metric, const char* help, const Labels& labels,
              const std::string& value) {
    auto it = index_.find(metric);
    if (it == index_.end()) {
      it = index_.emplace(metric, families_.size()).first;
      families_.push_back(
          {"# HELP " + metric + " " + help + "\n# TYPE " + metric + " gauge\n", ""});
    }
    std::string line = metric;
    if (!labels.empty()) {
      line += "{";
      for (size_t i = 0; i < labels.size(); ++i) {
        line += (i == 0 ? "" : ",") + labels[i].first + "=\"" +
                PrometheusLabelValue(labels[i].second) + "\"";
      }
      line += "}";
    }
    families_[it->second].second += line + " " + value + "\n";
  }

  std::string Text() const {
    std::string out;
    for (const auto& f : families_) out += f.first + f.second;
    return out;
  }

 private:
  std::map<std::string, size_t> index_;
  std::vector<std::pair<std::string, std::string>> families_;
};

const ResultNode* Find(const std::vector<ResultNode>& nodes, const std::string& name) {
  for (const ResultNode& n : nodes) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

void Versions(const MetricSection& s, Exposition* e) {
  if (Is(s, vesk::Row::GetCodeVersions)) {
    if (const ResultNode* bios = Find(s.result, "BiosVersion")) {
      e->Sample("vesk_bios_info", "The BIOS version.", {{"version", bios->value}}, "1");
    }
    if (const ResultNode* versions = Find(s.result, "Versions")) {
      for (const ResultNode& v : versions->children) {
        e->Sample("vesk_component_version_info", "Each firmware component's version.",
                  {{"component", v.name}, {"version", v.value}}, "1");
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
  } else if (Is(s, vesk::Row::GetOrvState)) {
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
  for (const StateSet& set : kStateSets) {
    if (!Is(s, set.row)) continue;
    // The state the firmware is in; the others are not listed, whose words only the library
    // holds.
    if (const ResultNode* state = Find(s.result, set.leaf)) {
      e->Sample(set.metric, set.help, {{set.metric, state->value}}, "1");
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
                             bool success) {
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
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", seconds);
  e.Sample("vesk_report_duration_seconds", "How long the report took.", {}, duration);
  for (const MetricSection& s : sections) {
    Labels labels = {{"command", TrimTrailingBlanks(s.name)},
                     {"code", vesk::sim::CodeText(s.code)}};
    if (s.hasHandle) labels.push_back({"handle", std::to_string(s.handle)});
    e.Sample("vesk_command_available",
             "1 when the query's firmware client is there; 0 when it is missing.", labels,
             s.available ? "1" : "0");
    if (!s.available) continue;
    e.Sample("vesk_command_asked",
             "1 when the query was put to the firmware; 0 when the report had stopped asking, "
             "as the firmware no longer answered.",
             labels, s.asked ? "1" : "0");
    if (!s.asked) continue;
    e.Sample("vesk_command_status",
             "The library's status of the query: 0 ran, 2066 not supported by this firmware, "
             "any other a failure.",
             labels, std::to_string(s.status));
    if (s.hasFirmwareStatus) {
      e.Sample("vesk_command_firmware_status", "The status the firmware answered the query with.",
               labels, std::to_string(s.firmwareStatus));
    }
    if (s.status == 0) Versions(s, &e);
  }
  return e.Text();
}

}  // namespace veskctl
