// The JSON output: one document on standard output, written member by member as the parts
// are known (docs/veskctl.md, JSON).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "sim/text/hex.h"
#include "tools/veskctl/console.h"
#include "tools/veskctl/renderer.h"
#include "tools/veskctl/status_text.h"
#include "tools/veskctl/wire_numbers.h"

namespace veskctl {

namespace {

using json = nlohmann::ordered_json;
using vesk::sim::CodeText;
using vesk::sim::FormatHex;

// Additive members keep it; a member that changes meaning or goes away raises it.
constexpr int kFormatVersion = 2;

json CommandJson(const CommandResult& r) {
  json j = {{"command", r.name}, {"code", CodeText(r.what.code)}};
  if (r.what.item != nullptr) j[r.what.item] = r.what.itemValue;
  if (r.what.hasParameter) {
    j["parameter"] = FormatHex(r.what.parameter.data(), r.what.parameter.size(), "");
  }
  if (r.asking != Asking::kAsked) {
    j["status"] = nullptr;
    j["status_name"] = nullptr;
    j["firmware_status"] = nullptr;
    j["result"] = nullptr;
    if (r.asking == Asking::kUnavailable) j["available"] = false;
    if (r.asking == Asking::kNotAsked) j["asked"] = false;
    j["reason"] = NotAskedReason(r.asking);
    return j;
  }
  j["status"] = r.status;
  j["status_name"] = StatusName(r.status);
  uint64_t firmwareStatus = 0;
  j["firmware_status"] = FirmwareStatus(r, &firmwareStatus) ? json(firmwareStatus) : json(nullptr);
  j["result"] = r.status == VESK_STATUS_SUCCESS ? ResultToJsonWithNumbers(r.what.code, r.result)
                                                : json(nullptr);
  return j;
}

class JsonRenderer : public Renderer {
 public:
  explicit JsonRenderer(Console& console) : json_(console) {}

  void Versions(const veskctl::Versions& v) override {
    Head();
    const json members = VersionsJson(v);
    for (const auto& member : members.items()) json_.Member(member.key(), member.value());
  }

  void CommandList(const std::vector<ListedCommand>& rows) override {
    json list = json::array();
    for (const ListedCommand& row : rows) {
      list.push_back({{"command", row.name},
                      {"code", CodeText(row.code)},
                      {"type", row.type},
                      {"type_name", TypeText(row.type)},
                      {"parameter_size", row.parameterSize}});
    }
    Head();
    json_.Member("commands", list);
  }

  void Result(const CommandResult& r) override {
    Head();
    const json members = CommandJson(r);
    for (const auto& member : members.items()) json_.Member(member.key(), member.value());
  }

  void BeginSections() override {
    Head();
    json_.BeginArray("commands");
  }

  void Section(const CommandResult& r) override { json_.Item(CommandJson(r)); }

  void Raw(const RawExchange& raw) override {
    json masked = json::array();
    for (const RawExchange::Span& span : raw.masked) {
      masked.push_back({{"offset", span.offset}, {"length", span.length}});
    }
    Head();
    json_.Member("command", "raw");
    json_.Member("request", FormatHex(raw.request.data(), raw.request.size(), ""));
    json_.Member("status", raw.status);
    json_.Member("status_name", StatusName(raw.status));
    json_.Member("firmware_status",
                 raw.hasFirmwareStatus ? json(raw.firmwareStatus) : json(nullptr));
    json_.Member("received", raw.reply.size());
    json_.Member("reply", FormatHex(raw.reply.data(), raw.reply.size(), "", 0, raw.hidden));
    json_.Member("masked", masked);
  }

  void BeginChecks() override {
    Head();
    json_.Member("command", "doctor");
    json_.BeginArray("checks");
  }

  void Check(const DoctorCheck& c) override {
    json j = {{"check", c.check}, {"ok", c.ok}, {"detail", c.detail}};
    j["advice"] = c.advice.empty() ? json(nullptr) : json(c.advice);
    json_.Item(j);
  }

  void Diagnostics(const std::vector<std::string>& lines) override {
    if (json_.inArray()) json_.EndArray();
    json_.Member("diagnostics", lines);
  }

  void End(int exitCode, const std::string& message) override {
    if (exitCode != 0) {
      Head();
      if (json_.inArray()) json_.EndArray();
      json_.Member("error", {{"exit", exitCode}, {"message", message}});
    }
    if (json_.begun()) {
      if (json_.inArray()) json_.EndArray();
      json_.End();
    }
  }

 private:
  void Head() {
    if (json_.begun()) return;
    json_.Begin();
    json_.Member("format_version", kFormatVersion);
  }

  JsonStream json_;
};

}  // namespace

std::unique_ptr<Renderer> MakeJsonRenderer(Console& console) {
  return std::make_unique<JsonRenderer>(console);
}

}  // namespace veskctl
