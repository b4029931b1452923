#include "tools/veskctl/wire_numbers.h"

#include "protocol/catalogue.h"

namespace veskctl {

namespace {

using vesk::CatalogueRow;
using vesk::Row;

uint32_t Code(Row row) {
  return CatalogueRow(row).code;
}

void Annotate(uint32_t code, const std::vector<ResultNode>& nodes, const std::string& prefix,
              nlohmann::ordered_json* list) {
  *list = nlohmann::ordered_json::array();
  for (const ResultNode& node : nodes) {
    const std::string path = prefix.empty() ? node.name : prefix + "/" + node.name;
    nlohmann::ordered_json j = {{"name", node.name}, {"value", node.value}};
    uint64_t number = 0;
    if (node.children.empty() && PlainDecimal(node.value, &number)) {
      for (const WireNumberPath& p : WireNumberPaths()) {
        if ((p.code == 0 || p.code == code) && path == p.path) {
          j["number"] = number;
          break;
        }
      }
    }
    Annotate(code, node.children, path, &j["children"]);
    list->push_back(std::move(j));
  }
}

}  // namespace

const std::vector<WireNumberPath>& WireNumberPaths() {
  static const std::vector<WireNumberPath> kPaths = [] {
    std::vector<WireNumberPath> paths = {
        {0, "Status"},
        {Code(Row::GetOrvState), "StateData/LinkStatus"},
        {Code(Row::GetOrvState), "StateData/HwSku"},
        {Code(Row::GetOrvState), "StateData/CryptoFuse"},
        {Code(Row::GetOrvState), "StateData/FlashProtaction"},
        {Code(Row::GetOrvState), "StateData/LastVRELResetReason"},
        {Code(Row::GetConfigServerInfo), "Port"},
        {Code(Row::GetConfigServerData), "ServerPort"},
        {Code(Row::GetCurrentSelectedServiceProvider), "ServiceType"},
        {Code(Row::GetDataForConnectivityService), "ServiceContractInfo/Policy/SessionIdleTimeout"},
        {Code(Row::GetDataForConnectivityServiceV2), "ServiceContractInfo/ContractStatus"},
        {Code(Row::GetDataForConnectivityServiceV2),
         "ServiceContractInfo/ProactivePolicy/HourOfDay"},
        {Code(Row::GetDataForConnectivityServiceV2),
         "ServiceContractInfo/ProactivePolicy/MinuteOfHour"},
        {Code(Row::GetDataForConnectivityServiceV2),
         "ServiceContractInfo/ProactivePolicy/PeriodicSessionDurationLimit"},
    };
    for (Row row : {Row::GetDataForConnectivityService, Row::GetDataForConnectivityServiceV2}) {
      for (const char* path : {"SupportChannelIdentifier", "ServiceTypeInfo/ServiceTypeIdentifier",
                               "ServiceContractInfo/ServiceTypeIdentifier"}) {
        paths.push_back({Code(row), path});
      }
    }
    for (const char* path : {"Sku", "SBXVer", "NBXVer", "Vendor", "LastFwUpdateStatus", "HwSku",
                             "EnabledUpdateInterfaces"}) {
      paths.push_back({Code(Row::FwuGetVersion), path});
    }
    return paths;
  }();
  return kPaths;
}

const std::vector<WireNumberPath>& DecimalTexts() {
  // A code-version entry is the firmware's text: "1120" is a build's name, not a count.
  static const std::vector<WireNumberPath> kTexts = {
      {Code(Row::GetCodeVersions), "Versions/Build"}};
  return kTexts;
}

bool PlainDecimal(const std::string& text, uint64_t* value) {
  // No sign, no leading zero, at most 19 digits: always fits in 64 bits.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

nlohmann::ordered_json ResultToJsonWithNumbers(uint32_t code,
                                               const std::vector<ResultNode>& nodes) {
  nlohmann::ordered_json list;
  Annotate(code, nodes, "", &list);
  return list;
}

}  // namespace veskctl
