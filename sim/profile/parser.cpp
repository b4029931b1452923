// Reading a profile: JSON syntax from the parser, with its line and column; every key,
// type and limit checked here, with the key path of the offending value.
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "sim/profile/profile.h"
#include "sim/text/hex.h"
#include "protocol/client_guids.h"

namespace vesk::sim {

namespace {

using nlohmann::json;

struct ParseFailure {
  std::string path;
  std::string reason;
};

std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ParseFailure{path, reason};
}

// An object's view that knows its key path and refuses keys it was not told of.
class Obj {
 public:
  Obj(const json& value, std::string path, std::initializer_list<const char*> keys)
      : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) Fail(path_, "expected an object");
    for (auto it = value_.begin(); it != value_.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) Fail(Join(path_, it.key()), "unknown key");
    }
  }

  const json* Get(const char* key) const {
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }
  std::string Path(const char* key) const { return Join(path_, key); }
  const std::string& path() const { return path_; }

  bool Bool(const char* key, bool* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    if (!v->is_boolean()) Fail(Path(key), "expected true or false");
    *out = v->get<bool>();
    return true;
  }

  template <typename T>
  bool Unsigned(const char* key, T* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    *out = static_cast<T>(UnsignedValue(*v, Path(key), std::numeric_limits<T>::max()));
    return true;
  }

  // A 32-bit flag: true, false, or any number (a firmware flag counts as set when not 0).
  bool Flag(const char* key, uint32_t* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    if (v->is_boolean()) {
      *out = v->get<bool>() ? 1u : 0u;
    } else if (v->is_number_unsigned()) {
      *out = static_cast<uint32_t>(UnsignedValue(*v, Path(key), 0xFFFFFFFFu));
    } else {
      Fail(Path(key), "expected true, false or an integer from 0 to 4294967295");
    }
    return true;
  }

  bool Text(const char* key, uint32_t maxLength, std::string* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    if (!v->is_string()) Fail(Path(key), "expected a text");
    const std::string& s = v->get_ref<const std::string&>();
    if (s.size() > maxLength) {
      Fail(Path(key), "text of " + std::to_string(s.size()) + " bytes is longer than " +
                          std::to_string(maxLength));
    }
    *out = s;
    return true;
  }

  bool Hex(const char* key, uint32_t maxBytes, Bytes* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    *out = HexValue(*v, Path(key), maxBytes);
    return true;
  }

  // 16 bytes in memory order, as hex; dashes may group them as the library prints them.
  bool Id(const char* key, Identifier* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    if (!v->is_string()) Fail(Path(key), "expected 16 bytes as hex");
    std::string digits;
    for (char c : v->get_ref<const std::string&>()) {
      if (c != '-') digits.push_back(c);
    }
    Bytes bytes;
    std::string error;
    if (!ParseHex(digits, &bytes, &error)) Fail(Path(key), error);
    if (bytes.size() != 16) {
      Fail(Path(key), "expected 16 bytes as hex, not " + std::to_string(bytes.size()));
    }
    for (size_t i = 0; i < 16; ++i) (*out)[i] = bytes[i];
    return true;
  }

  bool IPv4(const char* key, uint32_t* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    if (!v->is_string() || !ParseIPv4(v->get_ref<const std::string&>(), out)) {
      Fail(Path(key), "expected a dotted IPv4 address such as \"192.168.0.1\"");
    }
    return true;
  }

  bool Version(const char* key, FourPartVersion* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    if (!v->is_string() || !ParseVersion(v->get_ref<const std::string&>(), out)) {
      Fail(Path(key), "expected major.minor.hotfix.build, each from 0 to 65535");
    }
    return true;
  }

  const json* Array(const char* key, size_t maxCount) const {
    const json* v = Get(key);
    if (v == nullptr) return nullptr;
    if (!v->is_array()) Fail(Path(key), "expected a list");
    if (v->size() > maxCount) {
      Fail(Path(key), "list of " + std::to_string(v->size()) + " entries; at most " +
                          std::to_string(maxCount) + " fit the reply");
    }
    return v;
  }

  static uint64_t UnsignedValue(const json& v, const std::string& path, uint64_t max) {
    if (!v.is_number_unsigned() || v.get<uint64_t>() > max) {
      Fail(path, "expected an integer from 0 to " + std::to_string(max));
    }
    return v.get<uint64_t>();
  }

  static Bytes HexValue(const json& v, const std::string& path, uint32_t maxBytes) {
    if (!v.is_string()) Fail(path, "expected hex bytes as a text");
    Bytes bytes;
    std::string error;
    if (!ParseHex(v.get_ref<const std::string&>(), &bytes, &error)) Fail(path, error);
    if (bytes.size() > maxBytes) {
      Fail(path,
           std::to_string(bytes.size()) + " bytes; at most " + std::to_string(maxBytes) + " fit");
    }
    return bytes;
  }

  static bool ParseVersion(const std::string& text, FourPartVersion* out) {
    FourPartVersion v{};
    size_t part = 0;
    uint32_t value = 0;
    uint32_t digits = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : '.';
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (++digits > 5 || value > 0xFFFF) return false;
      } else if (c == '.' && digits != 0 && part < 4) {
        v[part++] = static_cast<uint16_t>(value);
        value = 0;
        digits = 0;
      } else {
        return false;
      }
    }
    if (part != 4) return false;
    *out = v;
    return true;
  }

 private:
  const json& value_;
  std::string path_;
};

constexpr uint32_t kLongText = 256;  // the host interface's length-prefixed texts
constexpr uint32_t kAddressText = 46;
constexpr uint32_t kReplyLengthLimit = 64;

void ReadFwu(const Obj& o, FirmwareModel* m) {
  if (o.Unsigned("layout", &m->fwuLayout) && m->fwuLayout != 52 && m->fwuLayout != 48 &&
      m->fwuLayout != 47) {
    Fail(o.Path("layout"), "expected 52, 48 or 47");
  }
  o.Unsigned("sku", &m->fwuSku);
  o.Unsigned("sbx_version", &m->fwuSbxVersion);
  o.Unsigned("nbx_version", &m->fwuNbxVersion);
  o.Unsigned("vendor", &m->fwuVendor);
  o.Unsigned("last_update_status", &m->fwuLastUpdateStatus);
  o.Unsigned("hw_sku", &m->fwuHwSku);
  o.Unsigned("enabled_update_interfaces", &m->fwuEnabledUpdateInterfaces);
  o.Unsigned("extra_word", &m->fwuExtraWord);
}

void ReadProvisioning(const Obj& o, FirmwareModel* m) {
  o.Unsigned("mode", &m->provisioningMode);
  o.Flag("legacy_mode", &m->legacyMode);
  o.Unsigned("state", &m->provisioningState);
  o.Unsigned("tls_mode", &m->provisioningTlsMode);
  o.Flag("ztc_enabled", &m->ztcEnabled);
  o.Text("pid", 8, &m->pid);
  o.Text("pki_fqdn_suffix", kLongText, &m->pkiFqdnSuffix);
}

void ReadTcpip(const Obj& o, FirmwareModel* m) {
  o.Unsigned("dhcp_mode", &m->dhcpMode);
  o.IPv4("local_address", &m->localAddress);
  o.IPv4("subnet_mask", &m->subnetMask);
  o.IPv4("default_gateway", &m->defaultGateway);
  o.IPv4("primary_dns", &m->primaryDns);
  o.IPv4("secondary_dns", &m->secondaryDns);
  o.Text("domain_name", kLongText, &m->domainName);
}

void ReadTime(const Obj& o, FirmwareTimeValue* t) {
  o.Unsigned("year", &t->year);
  o.Unsigned("month", &t->month);
  o.Unsigned("day_of_week", &t->dayOfWeek);
  o.Unsigned("day", &t->day);
  o.Unsigned("hour", &t->hour);
  o.Unsigned("minute", &t->minute);
  o.Unsigned("second", &t->second);
}

void ReadAudit(const Obj& o, FirmwareModel* m) {
  o.Unsigned("tls_mode", &m->auditTlsMode);
  o.Flag("secure_dns", &m->auditSecureDns);
  o.Flag("host_initiated", &m->auditHostInitiated);
  o.Unsigned("hash_type", &m->auditHashType);
  o.Hex("hash", 64, &m->auditHash);
  o.Hex("ca_serials", 48, &m->auditCaSerials);
  o.Flag("additional_ca_serials", &m->auditAdditionalCaSerials);
  o.Flag("oem_default", &m->auditOemDefault);
  o.Flag("time_valid", &m->auditTimeValid);
  o.Text("server_address", kAddressText, &m->auditServerAddress);
  if (const json* t = o.Get("tls_start_time")) {
    ReadTime(Obj(*t, o.Path("tls_start_time"),
                 {"year", "month", "day_of_week", "day", "hour", "minute", "second"}),
             &m->auditTlsStartTime);
  }
  o.Text("server_fqdn", kLongText, &m->auditServerFqdn);
}

void ReadCertificateHashes(const Obj& o, FirmwareModel* m) {
  const json* list = o.Array("certificate_hashes", 32);
  if (list == nullptr) return;
  m->certificateHashes.clear();
  for (size_t i = 0; i < list->size(); ++i) {
    const Obj e((*list)[i], Index(o.Path("certificate_hashes"), i),
                {"handle", "default", "active", "algorithm", "hash", "name"});
    CertificateHashEntry entry;
    e.Unsigned("handle", &entry.handle);
    e.Flag("default", &entry.isDefault);
    e.Flag("active", &entry.isActive);
    e.Unsigned("algorithm", &entry.algorithm);
    e.Hex("hash", 64, &entry.hash);
    e.Text("name", kLongText, &entry.name);
    for (const CertificateHashEntry& other : m->certificateHashes) {
      if (other.handle == entry.handle) {
        Fail(e.Path("handle"), "handle " + std::to_string(entry.handle) + " is listed twice");
      }
    }
    m->certificateHashes.push_back(entry);
  }
}

void ReadProvider(const Obj& o, ServiceProviderInfo* p) {
  o.Unsigned("service_type", &p->serviceType);
  o.Id("identifier", &p->identifier);
  o.Text("display_name", kLongText, &p->displayName);
  o.Text("phone_number", kLongText, &p->phoneNumber);
  o.Text("alternate_contact", kLongText, &p->alternateContact);
}

void ReadContract(const Obj& o, ContractInfo* c) {
  o.Text("identifier", kLongText, &c->identifier);
  o.Unsigned("service_type", &c->serviceType);
  o.Id("provider_identifier", &c->providerIdentifier);
  o.Text("display_name", kLongText, &c->displayName);
  o.Text("phone_number", kLongText, &c->phoneNumber);
  o.Text("alternate_contact", kLongText, &c->alternateContact);
  if (const json* list = o.Array("policies", 3)) {
    for (size_t i = 0; i < list->size(); ++i) {
      const Obj p((*list)[i], Index(o.Path("policies"), i),
                  {"type", "idle_timeout", "extended_data"});
      PolicyInfo policy;
      p.Unsigned("type", &policy.type);
      p.Unsigned("idle_timeout", &policy.idleTimeout);
      p.Hex("extended_data", 32, &policy.extendedData);
      c->policies.push_back(policy);
    }
  }
  o.Unsigned("status", &c->status);
  o.Text("status_reason", kLongText, &c->statusReason);
  if (const json* v = o.Get("proactive_policy")) {
    const Obj p(*v, o.Path("proactive_policy"),
                {"hour_of_day", "minute_of_hour", "duration_limit"});
    p.Unsigned("hour_of_day", &c->hourOfDay);
    p.Unsigned("minute_of_hour", &c->minuteOfHour);
    p.Unsigned("duration_limit", &c->durationLimit);
  }
}

void ReadConnectivity(const Obj& o, FirmwareModel* m) {
  o.Id("enabler_identifier", &m->enablerIdentifier);
  o.Text("enabler_description", kLongText, &m->enablerDescription);
  o.Unsigned("support_channel_identifier", &m->supportChannelIdentifier);
  o.Text("support_channel_description", kLongText, &m->supportChannelDescription);
  if (const json* list = o.Array("service_types", 3)) {
    m->serviceTypes.clear();
    for (size_t i = 0; i < list->size(); ++i) {
      const Obj t((*list)[i], Index(o.Path("service_types"), i), {"identifier", "description"});
      ServiceTypeInfo type;
      t.Unsigned("identifier", &type.identifier);
      t.Text("description", kLongText, &type.description);
      m->serviceTypes.push_back(type);
    }
  }
  o.Id("host_identifier", &m->hostIdentifier);
  o.Text("auth_code", kLongText, &m->authCode);
  if (const json* list = o.Array("contracts", 1)) {
    m->contracts.clear();
    for (size_t i = 0; i < list->size(); ++i) {
      ContractInfo contract;
      ReadContract(
          Obj((*list)[i], Index(o.Path("contracts"), i),
              {"identifier", "service_type", "provider_identifier", "display_name", "phone_number",
               "alternate_contact", "policies", "status", "status_reason", "proactive_policy"}),
          &contract);
      m->contracts.push_back(contract);
    }
  }
}

// "0x" and one to eight hex digits.
bool ParseCode(const std::string& text, uint32_t* code) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return false;
  }
  uint32_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = (value << 4) | digit;
  }
  *code = value;
  return true;
}

void ReadStatuses(const Obj& o, ClientKind kind, FirmwareModel* m) {
  const json* v = o.Get("statuses");
  if (v == nullptr) return;
  const std::string path = o.Path("statuses");
  if (!v->is_object()) Fail(path, "expected an object of command codes");
  const uint32_t fwuCode = CatalogueRow(Row::FwuGetVersion).code;
  for (auto it = v->begin(); it != v->end(); ++it) {
    const std::string keyPath = Join(path, it.key());
    const std::string& key = it.key();
    const CatalogueEntry* entry = nullptr;
    uint32_t code = 0;
    if (ParseCode(key, &code)) entry = FindCatalogueEntry(code);
    const bool wanted =
        entry != nullptr && ((kind == ClientKind::kFirmwareUpdate) == (entry->code == fwuCode));
    if (!wanted) {
      Fail(keyPath, kind == ClientKind::kFirmwareUpdate
                        ? "expected the version query's code 0x10000000"
                        : "expected a host-interface command code such as 0x0400001A");
    }
    m->statuses[entry->code] = static_cast<uint32_t>(Obj::UnsignedValue(*it, keyPath, 0xFFFFFFFFu));
  }
}

void ReadModel(const Obj& o, ClientKind kind, FirmwareModel* m) {
  o.Version("version", &m->version);
  m->fwVersionGiven = o.Version("fw_version", &m->fwVersion) || m->fwVersionGiven;
  if (const json* v = o.Get("fwu")) {
    ReadFwu(Obj(*v, o.Path("fwu"),
                {"layout", "sku", "sbx_version", "nbx_version", "vendor", "last_update_status",
                 "hw_sku", "enabled_update_interfaces", "extra_word"}),
            m);
  }
  if (const json* v = o.Get("interface_version")) {
    if (!v->is_array() || v->size() != 2) {
      Fail(o.Path("interface_version"), "expected [major, minor]");
    }
    for (size_t i = 0; i < 2; ++i) {
      m->interfaceVersion[i] = static_cast<uint8_t>(
          Obj::UnsignedValue((*v)[i], Index(o.Path("interface_version"), i), 0xFF));
    }
  }
  // 65 bytes on the wire, but the last one always ends the text.
  o.Text("bios_version", 64, &m->biosVersion);
  if (const json* list = o.Array("code_versions", 10)) {
    m->codeVersions.clear();
    m->codeVersionsGiven = true;
    for (size_t i = 0; i < list->size(); ++i) {
      const Obj e((*list)[i], Index(o.Path("code_versions"), i), {"name", "version"});
      CodeVersionEntry entry;
      e.Text("name", 20, &entry.name);
      e.Text("version", 20, &entry.version);
      m->codeVersions.push_back(entry);
    }
  }
  if (const json* v = o.Get("account")) {
    const Obj a(*v, o.Path("account"), {"user", "password"});
    // 33-byte fields that must keep a terminating zero.
    a.Text("user", 32, &m->accountUser);
    a.Text("password", 32, &m->accountPassword);
  }
  if (const json* list = o.Array("orv_state", 64)) {
    m->orvState.clear();
    for (size_t i = 0; i < list->size(); ++i) {
      const Obj e((*list)[i], Index(o.Path("orv_state"), i), {"identifier", "data"});
      StateBlock block;
      e.Id("identifier", &block.identifier);
      if (const json* data = e.Array("data", 5)) {
        for (size_t k = 0; k < data->size(); ++k) {
          block.data.push_back(
              static_cast<uint8_t>(Obj::UnsignedValue((*data)[k], Index(e.Path("data"), k), 0xFF)));
        }
      }
      m->orvState.push_back(block);
    }
  }
  if (const json* v = o.Get("provisioning")) {
    ReadProvisioning(
        Obj(*v, o.Path("provisioning"),
            {"mode", "legacy_mode", "state", "tls_mode", "ztc_enabled", "pid", "pki_fqdn_suffix"}),
        m);
  }
  if (const json* v = o.Get("tcpip")) {
    ReadTcpip(Obj(*v, o.Path("tcpip"),
                  {"dhcp_mode", "local_address", "subnet_mask", "default_gateway", "primary_dns",
                   "secondary_dns", "domain_name"}),
              m);
  }
  if (const json* v = o.Get("config_server")) {
    const Obj c(*v, o.Path("config_server"), {"address", "port", "fqdn"});
    c.Text("address", kAddressText, &m->configServerAddress);
    c.Unsigned("port", &m->configServerPort);
    c.Text("fqdn", kLongText, &m->configServerFqdn);
  }
  o.Unsigned("network_state", &m->networkState);
  if (const json* v = o.Get("sol_ider")) {
    const Obj s(*v, o.Path("sol_ider"), {"sol_enabled", "ider_enabled"});
    s.Flag("sol_enabled", &m->solEnabled);
    s.Flag("ider_enabled", &m->iderEnabled);
  }
  o.Unsigned("end_of_post", &m->endOfPost);
  if (const json* v = o.Get("audit_record")) {
    ReadAudit(Obj(*v, o.Path("audit_record"),
                  {"tls_mode", "secure_dns", "host_initiated", "hash_type", "hash", "ca_serials",
                   "additional_ca_serials", "oem_default", "time_valid", "server_address",
                   "tls_start_time", "server_fqdn"}),
              m);
  }
  if (const json* v = o.Get("remote_access")) {
    const Obj r(*v, o.Path("remote_access"),
                {"network_connection_status", "connection_status", "trigger", "mps_hostname"});
    r.Unsigned("network_connection_status", &m->networkConnectionStatus);
    r.Unsigned("connection_status", &m->remoteAccessStatus);
    r.Unsigned("trigger", &m->remoteAccessTrigger);
    r.Text("mps_hostname", kLongText, &m->mpsHostname);
  }
  ReadCertificateHashes(o, m);
  if (const json* v = o.Get("connectivity")) {
    ReadConnectivity(Obj(*v, o.Path("connectivity"),
                         {"enabler_identifier", "enabler_description", "support_channel_identifier",
                          "support_channel_description", "service_types", "host_identifier",
                          "auth_code", "contracts"}),
                     m);
  }
  if (const json* v = o.Get("selected_service_provider")) {
    ReadProvider(
        Obj(*v, o.Path("selected_service_provider"),
            {"service_type", "identifier", "display_name", "phone_number", "alternate_contact"}),
        &m->selectedProvider);
  }
  ReadStatuses(o, kind, m);
}

ReplyRule ReadRule(const Obj& o) {
  ReplyRule rule;
  if (const json* v = o.Get("request"))
    rule.request = Obj::HexValue(*v, o.Path("request"), 1u << 20);
  o.Bool("exact", &rule.exact);
  rule.limited = o.Unsigned("times", &rule.timesLeft);
  const json* reply = o.Get("reply");
  const json* fault = o.Get("fault");
  if (reply == nullptr && fault == nullptr) {
    Fail(o.path(), "a rule needs either \"reply\" or \"fault\"");
  }
  if (reply != nullptr) rule.reply = Obj::HexValue(*reply, o.Path("reply"), 1u << 20);
  if (fault != nullptr) {
    if (!fault->is_string() || !FaultFromName(fault->get<std::string>(), &rule.fault)) {
      Fail(o.Path("fault"),
           "expected one of timeout, empty_read, read_error, write_timeout, write_error, "
           "short_write");
    }
  }
  // A read error leaves the firmware's answer queued, so it may say what that answer is.
  if (reply != nullptr && fault != nullptr && rule.fault != Fault::kReadError) {
    Fail(o.path(), "a rule needs either \"reply\" or \"fault\" (both only with read_error)");
  }
  return rule;
}

ClientSpec ReadClient(const std::string& key, const json& value, const std::string& path) {
  ClientSpec client;
  if (!ParseGuid(key, client.guid.data())) {
    Fail(path, "expected a client GUID such as 12F80028-B4B7-4B2D-ACA8-46E0FF65814C");
  }
  if (std::equal(client.guid.begin(), client.guid.end(), kXoltClientGuid.bytes)) {
    client.kind = ClientKind::kHostInterface;
  } else if (std::equal(client.guid.begin(), client.guid.end(), kFirmwareUpdateClientGuid.bytes)) {
    client.kind = ClientKind::kFirmwareUpdate;
  }
  const Obj o(value, path, {"max_message_length", "connect_reply_length", "model", "replies"});
  o.Unsigned("max_message_length", &client.maxMessageLength);
  if (o.Unsigned("connect_reply_length", &client.connectReplyLength) &&
      client.connectReplyLength > kReplyLengthLimit) {
    Fail(o.Path("connect_reply_length"),
         "expected an integer from 0 to " + std::to_string(kReplyLengthLimit));
  }
  if (const json* v = o.Get("model")) {
    if (client.kind == ClientKind::kOther) {
      Fail(o.Path("model"), "the firmware has no model for this client; use \"replies\"");
    }
    client.hasModel = true;
    client.model = DefaultFirmwareModel();
    ReadModel(Obj(*v, o.Path("model"),
                  {"version",
                   "fw_version",
                   "fwu",
                   "interface_version",
                   "bios_version",
                   "code_versions",
                   "account",
                   "orv_state",
                   "provisioning",
                   "tcpip",
                   "config_server",
                   "network_state",
                   "sol_ider",
                   "end_of_post",
                   "audit_record",
                   "remote_access",
                   "certificate_hashes",
                   "connectivity",
                   "selected_service_provider",
                   "statuses"}),
              client.kind, &client.model);
  }
  if (const json* list = o.Array("replies", std::numeric_limits<size_t>::max())) {
    for (size_t i = 0; i < list->size(); ++i) {
      client.replies.push_back(ReadRule(Obj((*list)[i], Index(o.Path("replies"), i),
                                            {"request", "exact", "reply", "fault", "times"})));
    }
  }
  return client;
}

win32::Win32Fault ReadWin32Fault(const Obj& o) {
  win32::Win32Fault f;
  const json* call = o.Get("call");
  if (call == nullptr) Fail(o.path(), "a fault needs \"call\", the name of a Win32 function");
  if (!call->is_string() ||
      !win32::CallFromName(call->get_ref<const std::string&>().c_str(), &f.call)) {
    std::string names;
    for (int i = 0; i < win32::kCallCount; ++i) {
      const auto c = static_cast<win32::Call>(i);
      if (c == win32::Call::kGetLastError) continue;
      names += names.empty() ? "" : ", ";
      names += win32::CallName(c);
    }
    Fail(o.Path("call"), "expected one of " + names);
  }
  if (f.call == win32::Call::kGetLastError) {
    Fail(o.Path("call"), "GetLastError only reports the last failure and cannot fail");
  }
  if (o.Unsigned("nth", &f.nth) && f.nth == 0) {
    Fail(o.Path("nth"), "expected an integer from 1 to 4294967295 (calls count from 1)");
  }
  o.Unsigned("times", &f.times);
  o.Unsigned("error", &f.error);
  if (const json* result = o.Get("result")) {
    const bool known = result->is_string() && (*result == "failed" || *result == "timeout");
    if (!known) Fail(o.Path("result"), "expected \"failed\" or \"timeout\"");
    f.timeout = *result == "timeout";
    if (f.timeout && f.call != win32::Call::kWaitForSingleObject) {
      Fail(o.Path("result"), "only a WaitForSingleObject can time out");
    }
  }
  return f;
}

void ReadDevice(const Obj& o, DeviceSpec* d) {
  o.Bool("present", &d->present);
  if (const json* v = o.Get("driver_version")) {
    if (!v->is_array() || v->size() != 4) {
      Fail(o.Path("driver_version"), "expected four numbers [a, b, c, d]");
    }
    for (size_t i = 0; i < 3; ++i) {
      d->driverVersion[i] = static_cast<uint8_t>(
          Obj::UnsignedValue((*v)[i], Index(o.Path("driver_version"), i), 0xFF));
    }
    d->driverBuild = static_cast<uint16_t>(
        Obj::UnsignedValue((*v)[3], Index(o.Path("driver_version"), 3), 0xFFFF));
  }
  if (o.Unsigned("driver_version_reply_length", &d->driverVersionReplyLength) &&
      d->driverVersionReplyLength > kReplyLengthLimit) {
    Fail(o.Path("driver_version_reply_length"),
         "expected an integer from 0 to " + std::to_string(kReplyLengthLimit));
  }
  o.Unsigned("interfaces_without_detail", &d->interfacesWithoutDetail);
  if (d->interfacesWithoutDetail > 255) {
    Fail(o.Path("interfaces_without_detail"), "expected an integer from 0 to 255");
  }
  o.Bool("open_fails", &d->openFails);
  if (const json* list = o.Array("win32_faults", 256)) {
    for (size_t i = 0; i < list->size(); ++i) {
      d->win32Faults.push_back(ReadWin32Fault(Obj((*list)[i], Index(o.Path("win32_faults"), i),
                                                  {"call", "nth", "times", "error", "result"})));
    }
  }
}

void ReadProfile(const json& root, Profile* p) {
  if (!root.is_object()) Fail("", "expected a JSON object at the top");
  const Obj o(root, "", {"description", "comment", "device", "clients"});
  o.Text("description", 1u << 16, &p->description);
  // Free text for people, such as the capture tool's note on masked secrets.
  std::string comment;
  o.Text("comment", 1u << 16, &comment);
  if (const json* v = o.Get("device")) {
    ReadDevice(Obj(*v, "device",
                   {"present", "driver_version", "driver_version_reply_length",
                    "interfaces_without_detail", "open_fails", "win32_faults"}),
               &p->device);
  }
  if (const json* v = o.Get("clients")) {
    if (!v->is_object()) Fail("clients", "expected an object keyed by client GUID");
    for (auto it = v->begin(); it != v->end(); ++it) {
      const std::string path = Join("clients", it.key());
      ClientSpec client = ReadClient(it.key(), *it, path);
      for (const ClientSpec& other : p->clients) {
        if (other.guid == client.guid) Fail(path, "client is listed twice");
      }
      p->clients.push_back(std::move(client));
    }
  }
}

// The parser's reason, without its own "parse error at line L, column C: " preamble.
std::string ParseErrorReason(const std::string& what) {
  const size_t at = what.find(" at line ");
  const size_t colon = what.find(": ", at == std::string::npos ? 0 : at);
  return at == std::string::npos || colon == std::string::npos ? what : what.substr(colon + 2);
}

// The line and column of the character the parser stopped at. It counts bytes read, and a
// line break it has read already starts the next line in its own count; the break itself
// is where the fault showed.
std::string Position(const std::string& text, size_t bytesRead) {
  const size_t last = bytesRead == 0 ? 0 : std::min(bytesRead - 1, text.size());
  uint32_t line = 1;
  uint32_t column = 1;
  for (size_t i = 0; i < last; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

bool ParseProfile(const std::string& text, const std::string& source, Profile* profile,
                  std::string* error) {
  try {
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/true,
                                  /*ignore_comments=*/true);
    Profile p;
    p.source = source;
    ReadProfile(root, &p);
    *profile = std::move(p);
    return true;
  } catch (const ParseFailure& f) {
    *error = source + ": " + (f.path.empty() ? "" : f.path + ": ") + f.reason;
  } catch (const json::parse_error& e) {
    *error = source + ":" + Position(text, e.byte) + ": " + ParseErrorReason(e.what());
  } catch (const std::exception& e) {
    *error = source + ": " + e.what();
  } catch (...) {
    *error = source + ": the profile cannot be read";
  }
  return false;
}

}  // namespace vesk::sim
