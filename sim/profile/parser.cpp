// Reading a profile: JSON syntax from the parser, with its line and column; every key,
// type and limit checked here, with the key path of the offending value.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "protocol/catalogue.h"
#include "protocol/client_guids.h"
#include "sim/profile/profile.h"
#include "sim/profile/reply_faults.h"
#include "sim/text/dotted_decimal.h"
#include "sim/text/guid_text.h"
#include "sim/text/hex.h"
#include "sim/text/one_line.h"

namespace vesk::sim {

namespace {

using nlohmann::json;

// Thrown by Fail from any depth of the read and caught in ParseProfile, which puts the source in
// front. It does not derive from std::exception, so it needs its own handler there.
struct ParseFailure {
  std::string path;
  std::string reason;
};

// The root's path is empty, so its keys get no leading dot: "device" at the root, then
// "device.present" one level down.
std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

// Does not return, so the code after a failed check may use the value as checked, without an else
// branch.
[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ParseFailure{path, reason};
}

// The JSON library marks a number as unsigned only when it is written as a whole number without a
// minus sign and fits 64 bits, so -1 and 5.0 are both refused. The result is at most max, which
// lets callers narrow it without losing bits, provided max fits their type.
uint64_t UnsignedValue(const json& v, const std::string& path, uint64_t max) {
  if (!v.is_number_unsigned() || v.get<uint64_t>() > max) {
    Fail(path, "expected an integer from 0 to " + std::to_string(max));
  }
  return v.get<uint64_t>();
}

Bytes HexValue(const json& v, const std::string& path, uint32_t maxBytes) {
  if (!v.is_string()) Fail(path, "expected hex bytes as a text");
  Bytes bytes;
  std::string error;
  if (!ParseHex(v.get_ref<const std::string&>(), HexSyntax::kProfile, &bytes, &error)) {
    Fail(path, error);
  }
  // The limit counts decoded bytes, not characters: 64 bytes are 128 hex digits in the profile.
  if (bytes.size() > maxBytes) {
    Fail(path,
         std::to_string(bytes.size()) + " bytes; at most " + std::to_string(maxBytes) + " fit");
  }
  return bytes;
}

// An object's view that knows its key path and which keys were asked for: each key is
// named once, by the read that takes it, and ReadObject refuses whatever no read asked for.
class Obj {
 public:
  // Keeps a reference to the value, so the parsed document must outlive this view.
  Obj(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) Fail(path_, "expected an object");
  }

  // Notes the key before looking it up, so asking for an absent key is harmless. The set is
  // mutable because readers receive the view as const. A key read around this method would later
  // be refused as unknown.
  const json* Get(const char* key) const {
    asked_.insert(key);
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }
  std::string Path(const char* key) const { return Join(path_, key); }
  const std::string& path() const { return path_; }

  // Fails on the first key, in the parser's order, that no read asked for.
  void RefuseUnasked() const {
    // Has to run after the reader has asked for its keys. The JSON library's default object is
    // sorted by key, so with two unknown keys the one reported is the first in sort order, not the
    // first in the text.
    for (auto it = value_.begin(); it != value_.end(); ++it) {
      if (asked_.count(it.key()) == 0) Fail(Join(path_, it.key()), "unknown key");
    }
  }

  // The reads below give false, and leave *out alone, for a key that is not there.
  bool Bool(const char* key, bool* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    // Strict: 0 and 1 are refused here, unlike in Flag.
    if (!v->is_boolean()) Fail(Path(key), "expected true or false");
    *out = v->get<bool>();
    return true;
  }

  // max, when given, is below the type's own limit; any value above it names max.
  template <typename T>
  bool Unsigned(const char* key, T* out, uint64_t max = std::numeric_limits<T>::max()) const {
    // Without a max the limit is that of the target type: a uint8_t field accepts 255 and refuses
    // 256, so the narrowing loses nothing.
    const json* v = Get(key);
    if (v == nullptr) return false;
    *out = static_cast<T>(UnsignedValue(*v, Path(key), max));
    return true;
  }

  // A 32-bit flag: true, false, or any number (a firmware flag counts as set when not 0).
  bool Flag(const char* key, uint32_t* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    // A boolean becomes 1 or 0, but a number is stored as it stands: 7 stays 7 and is not reduced
    // to 1.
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
    // Length is in bytes of UTF-8, not characters; an accented letter such as é takes two.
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
    // Dashes are dropped wherever they stand, so grouped and ungrouped digits give the same bytes,
    // and no group is reordered here.
    for (char c : v->get_ref<const std::string&>()) {
      if (c != '-') digits.push_back(c);
    }
    Bytes bytes;
    std::string error;
    if (!ParseHex(digits, HexSyntax::kProfile, &bytes, &error)) Fail(Path(key), error);
    // The count must be exact: the copy below writes into a fixed array of 16, so more bytes would
    // run past its end and fewer would leave old bytes in the tail.
    if (bytes.size() != 16) {
      Fail(Path(key), "expected 16 bytes as hex, not " + std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), out->begin());
    return true;
  }

  bool IPv4(const char* key, uint32_t* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    // The parser writes straight to *out. Whatever it leaves there on failure does not matter,
    // because Fail abandons the whole profile being built.
    if (!v->is_string() || !ParseIPv4(v->get_ref<const std::string&>(), out)) {
      Fail(Path(key), "expected a dotted IPv4 address such as \"192.168.0.1\"");
    }
    return true;
  }

  bool Version(const char* key, FourPartVersion* out) const {
    const json* v = Get(key);
    if (v == nullptr) return false;
    uint32_t parts[4];
    if (!v->is_string() ||
        !ParseDottedDecimal(v->get_ref<const std::string&>(), 4, 0xFFFF, parts)) {
      Fail(Path(key), "expected major.minor.hotfix.build, each from 0 to 65535");
    }
    // The parts were limited to 0xFFFF while parsing, so this narrowing keeps them whole:
    // "6.0.3.1120" becomes 6, 0, 3, 1120.
    for (size_t i = 0; i < 4; ++i) (*out)[i] = static_cast<uint16_t>(parts[i]);
    return true;
  }

  // Null means the key is absent. An empty list gives a valid pointer, and callers rely on that
  // difference to let a profile clear a list the default firmware fills. The pointer leads into
  // the document and lives as long as it does.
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

  // A nested object, read by read(const Obj&).
  template <typename Reader>
  bool Object(const char* key, Reader read) const;
  // A list of at most maxCount objects, each read by read(const Obj&). False when absent.
  template <typename Reader>
  bool Objects(const char* key, size_t maxCount, Reader read) const;

 private:
  const json& value_;
  std::string path_;
  mutable std::set<std::string> asked_;
};

// Reads an object with the reader, then refuses any key the reader did not ask for.
template <typename Reader>
void ReadObject(const json& value, const std::string& path, Reader read) {
  // The view checks that the value is an object, the reader takes its keys, and the leftovers are
  // refused last. A bad value under a known key is therefore reported before an unknown key of the
  // same object. Nested objects go through the same three steps while their parent is still being
  // read.
  const Obj o(value, path);
  read(o);
  o.RefuseUnasked();
}

// Defined after ReadObject, which in turn needs the complete class. When the key is absent the
// reader does not run, so the fields it would set keep their values.
template <typename Reader>
bool Obj::Object(const char* key, Reader read) const {
  const json* v = Get(key);
  if (v == nullptr) return false;
  ReadObject(*v, Path(key), read);
  return true;
}

template <typename Reader>
bool Obj::Objects(const char* key, size_t maxCount, Reader read) const {
  const json* list = Array(key, maxCount);
  if (list == nullptr) return false;
  // Entries are read in list order, and the index goes into the path, as in
  // "connectivity.contracts[0].status".
  for (size_t i = 0; i < list->size(); ++i) ReadObject((*list)[i], Index(Path(key), i), read);
  return true;
}

constexpr uint32_t kLongText = 256;  // the host interface's length-prefixed texts
constexpr uint32_t kAddressText = 46;
constexpr uint32_t kReplyLengthLimit = 64;
// The library allocates a client's maximum message length for every exchange, whatever the
// driver claims; a simulated driver claims no more than a real one would.
constexpr uint32_t kMaxMessageLengthLimit = 1u << 20;

void ReadFwu(const Obj& o, FirmwareModel* m) {
  // The value is already stored when it is checked, which is harmless because a failure discards
  // the model. An absent layout skips the check and keeps the model's value.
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

// The fields are raw 16-bit numbers with no calendar check: month 13 is stored as 13.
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
  o.Object("tls_start_time", [&](const Obj& t) { ReadTime(t, &m->auditTlsStartTime); });
  o.Text("server_fqdn", kLongText, &m->auditServerFqdn);
}

void ReadCertificateHashes(const Obj& o, FirmwareModel* m) {
  // Gathered in a local list and moved in at the end, so a given list replaces the default
  // firmware's hashes instead of adding to them. An empty list removes them; an absent key keeps
  // them.
  std::vector<CertificateHashEntry> entries;
  const bool given = o.Objects("certificate_hashes", 32, [&](const Obj& e) {
    CertificateHashEntry entry;
    e.Unsigned("handle", &entry.handle);
    e.Flag("default", &entry.isDefault);
    e.Flag("active", &entry.isActive);
    e.Unsigned("algorithm", &entry.algorithm);
    e.Hex("hash", 64, &entry.hash);
    e.Text("name", kLongText, &entry.name);
    // Compares with the entries read so far, so the path names the later of two equal handles. An
    // entry without a handle has 0, and two such entries clash as well.
    for (const CertificateHashEntry& other : entries) {
      if (other.handle == entry.handle) {
        Fail(e.Path("handle"), "handle " + std::to_string(entry.handle) + " is listed twice");
      }
    }
    entries.push_back(entry);
  });
  if (given) m->certificateHashes = std::move(entries);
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
  // Appends directly to the contract, which works because ReadConnectivity passes a newly made one
  // whose policies are empty.
  o.Objects("policies", 3, [&](const Obj& p) {
    PolicyInfo policy;
    p.Unsigned("type", &policy.type);
    p.Unsigned("idle_timeout", &policy.idleTimeout);
    p.Hex("extended_data", 32, &policy.extendedData);
    c->policies.push_back(policy);
  });
  o.Unsigned("status", &c->status);
  o.Text("status_reason", kLongText, &c->statusReason);
  o.Object("proactive_policy", [&](const Obj& p) {
    p.Unsigned("hour_of_day", &c->hourOfDay);
    p.Unsigned("minute_of_hour", &c->minuteOfHour);
    p.Unsigned("duration_limit", &c->durationLimit);
  });
}

void ReadConnectivity(const Obj& o, FirmwareModel* m) {
  o.Id("enabler_identifier", &m->enablerIdentifier);
  o.Text("enabler_description", kLongText, &m->enablerDescription);
  o.Unsigned("support_channel_identifier", &m->supportChannelIdentifier);
  o.Text("support_channel_description", kLongText, &m->supportChannelDescription);
  // Lists are replaced whole, while the single fields around them are overridden one by one. A
  // profile that gives just "auth_code" keeps the default's service types and contracts.
  std::vector<ServiceTypeInfo> types;
  if (o.Objects("service_types", 3, [&](const Obj& t) {
        ServiceTypeInfo type;
        t.Unsigned("identifier", &type.identifier);
        t.Text("description", kLongText, &type.description);
        types.push_back(type);
      })) {
    m->serviceTypes = std::move(types);
  }
  o.Id("host_identifier", &m->hostIdentifier);
  o.Text("auth_code", kLongText, &m->authCode);
  std::vector<ContractInfo> contracts;
  if (o.Objects("contracts", 1, [&](const Obj& c) {
        // Starts from the struct's zeros and empty texts, not from the default firmware's
        // contract, so a key left out of a listed contract is empty rather than inherited.
        ContractInfo contract;
        ReadContract(c, &contract);
        contracts.push_back(contract);
      })) {
    m->contracts = std::move(contracts);
  }
}

// The keys here are command codes rather than fixed names, so they are walked by hand instead of
// through a nested view, and the loop itself refuses what it does not know. The statuses are
// merged into those the model already has.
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
    // Requires the 0x prefix and at least one character after it, so a code written in decimal is
    // refused whatever its value.
    const bool hex = key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X');
    if (hex && ParseCode(key, &code)) entry = FindCatalogueEntry(code);
    // Both comparisons must agree: the firmware-update client takes just its version query, and
    // the host-interface client takes any catalogued code except that one. With 0x04000027 the
    // host interface gives false == false and is accepted; the firmware-update client gives true
    // == false and is refused.
    const bool wanted =
        entry != nullptr && ((kind == ClientKind::kFirmwareUpdate) == (entry->code == fwuCode));
    if (!wanted) {
      Fail(keyPath, kind == ClientKind::kFirmwareUpdate
                        ? "expected the version query's code 0x10000000"
                        : "expected a host-interface command code such as 0x0400001A");
    }
    // Stored under the code from the catalogue entry. If two keys spell the same code, the one
    // read last wins.
    m->statuses[entry->code] = static_cast<uint32_t>(UnsignedValue(*it, keyPath, 0xFFFFFFFFu));
  }
}

// A list of numbers into bytes, each at most max.
template <typename T>
void ReadNumbers(const json& list, const std::string& path, size_t count, uint64_t max, T* out) {
  // The caller must have made sure that the list holds count entries, that out has room for them,
  // and that max fits T. A failure names the entry, as in "interface_version[1]".
  for (size_t i = 0; i < count; ++i)
    out[i] = static_cast<T>(UnsignedValue(list[i], Index(path, i), max));
}

// Expects a model already filled with the default firmware's values and overwrites what the
// profile gives. Both kinds of client accept the same keys; the kind matters only for the
// statuses. A key added to the profile format must be asked for here or in a reader called from
// here, or profiles that use it fail as having an unknown key.
void ReadModel(const Obj& o, ClientKind kind, FirmwareModel* m) {
  o.Version("version", &m->version);
  // The read has to stand left of the ||. With the operands swapped, a flag that is already set
  // would skip the read, and "fw_version" would then be refused as a key nobody asked for.
  m->fwVersionGiven = o.Version("fw_version", &m->fwVersion) || m->fwVersionGiven;
  o.Object("fwu", [&](const Obj& f) { ReadFwu(f, m); });
  if (const json* v = o.Get("interface_version")) {
    if (!v->is_array() || v->size() != 2) {
      Fail(o.Path("interface_version"), "expected [major, minor]");
    }
    ReadNumbers(*v, o.Path("interface_version"), 2, 0xFF, m->interfaceVersion);
  }
  // 65 bytes on the wire, but the last one always ends the text.
  o.Text("bios_version", 64, &m->biosVersion);
  std::vector<CodeVersionEntry> versions;
  if (o.Objects("code_versions", 10, [&](const Obj& e) {
        CodeVersionEntry entry;
        e.Text("name", 20, &entry.name);
        e.Text("version", 20, &entry.version);
        versions.push_back(entry);
      })) {
    m->codeVersions = std::move(versions);
    // Set for an empty list too, which tells "reports no entries" apart from an absent key, where
    // the entries that follow the model's version apply.
    m->codeVersionsGiven = true;
  }
  o.Object("account", [&](const Obj& a) {
    // 33-byte fields that must keep a terminating zero.
    a.Text("user", 32, &m->accountUser);
    a.Text("password", 32, &m->accountPassword);
  });
  std::vector<StateBlock> blocks;
  if (o.Objects("orv_state", 64, [&](const Obj& e) {
        StateBlock block;
        e.Id("identifier", &block.identifier);
        // The data is a list of numbers from 0 to 255, not a hex text. The buffer gets its size
        // first because ReadNumbers writes by index and does not grow it.
        if (const json* data = e.Array("data", 5)) {
          block.data.resize(data->size());
          ReadNumbers(*data, e.Path("data"), data->size(), 0xFF, block.data.data());
        }
        blocks.push_back(block);
      })) {
    m->orvState = std::move(blocks);
  }
  o.Object("provisioning", [&](const Obj& p) { ReadProvisioning(p, m); });
  o.Object("tcpip", [&](const Obj& t) { ReadTcpip(t, m); });
  o.Object("config_server", [&](const Obj& c) {
    c.Text("address", kAddressText, &m->configServerAddress);
    c.Unsigned("port", &m->configServerPort);
    c.Text("fqdn", kLongText, &m->configServerFqdn);
  });
  o.Unsigned("network_state", &m->networkState);
  o.Object("sol_ider", [&](const Obj& s) {
    s.Flag("sol_enabled", &m->solEnabled);
    s.Flag("ider_enabled", &m->iderEnabled);
  });
  o.Unsigned("end_of_post", &m->endOfPost);
  o.Object("audit_record", [&](const Obj& a) { ReadAudit(a, m); });
  o.Object("remote_access", [&](const Obj& r) {
    r.Unsigned("network_connection_status", &m->networkConnectionStatus);
    r.Unsigned("connection_status", &m->remoteAccessStatus);
    r.Unsigned("trigger", &m->remoteAccessTrigger);
    r.Text("mps_hostname", kLongText, &m->mpsHostname);
  });
  // Takes this same view, not a nested one, because "certificate_hashes" sits directly in the
  // model. The key is thus recorded as asked before this object's leftovers are refused.
  ReadCertificateHashes(o, m);
  o.Object("connectivity", [&](const Obj& c) { ReadConnectivity(c, m); });
  o.Object("selected_service_provider",
           [&](const Obj& p) { ReadProvider(p, &m->selectedProvider); });
  ReadStatuses(o, kind, m);
}

// A reply held back for longer than an hour tests nothing a shorter one would not.
constexpr uint32_t kDelayLimitMs = 3600000;

ReplyRule ReadRule(const Obj& o) {
  ReplyRule rule;
  if (const json* v = o.Get("request")) rule.request = HexValue(*v, o.Path("request"), 1u << 20);
  o.Bool("exact", &rule.exact);
  rule.limited = o.Unsigned("times", &rule.timesLeft);
  o.Unsigned("delay_ms", &rule.delayMs, kDelayLimitMs);
  const json* reply = o.Get("reply");
  const json* fault = o.Get("fault");
  if (reply == nullptr && fault == nullptr) {
    Fail(o.path(), "a rule needs either \"reply\" or \"fault\"");
  }
  if (reply != nullptr) rule.reply = HexValue(*reply, o.Path("reply"), 1u << 20);
  if (fault != nullptr) {
    if (!fault->is_string() || !FaultFromName(fault->get<std::string>(), &rule.outcome)) {
      Fail(o.Path("fault"), "expected one of " + FaultNames());
    }
  }
  // A fault that carries the firmware's answer may say what that answer is.
  if (reply != nullptr && fault != nullptr && !CarriesAnswer(rule.outcome)) {
    Fail(o.path(),
         "a rule needs either \"reply\" or \"fault\" (both only with " + FaultNames(true) + ")");
  }
  return rule;
}

void ReadClient(const Obj& o, ClientSpec* client) {
  o.Unsigned("max_message_length", &client->maxMessageLength, kMaxMessageLengthLimit);
  o.Unsigned("connect_reply_length", &client->connectReplyLength, kReplyLengthLimit);
  if (const json* v = o.Get("model")) {
    // Relies on the kind that ReadProfile set from the GUID before calling this. A client of
    // another kind can be described just by its reply rules.
    if (client->kind == ClientKind::kOther) {
      Fail(o.Path("model"), "the firmware has no model for this client; use \"replies\"");
    }
    client->hasModel = true;
    // The defaults go in before the read, because the reads leave absent keys alone. An empty
    // "model" object is therefore enough to get the complete default firmware, while leaving the
    // key out does not switch the model on.
    client->model = DefaultFirmwareModel();
    ReadObject(*v, o.Path("model"),
               [&](const Obj& m) { ReadModel(m, client->kind, &client->model); });
  }
  // The list has no practical limit, since it does not have to fit a reply. The rules keep the
  // order of the profile.
  o.Objects("replies", std::numeric_limits<size_t>::max(),
            [&](const Obj& r) { client->replies.push_back(ReadRule(r)); });
}

// Compares raw bytes, so the GUID must be in the same byte order as the library's client
// constants; ReadProfile passes what ParseGuid produced.
ClientKind KindOf(const Identifier& guid) {
  if (std::equal(guid.begin(), guid.end(), kXoltClientGuid.bytes)) {
    return ClientKind::kHostInterface;
  }
  if (std::equal(guid.begin(), guid.end(), kFirmwareUpdateClientGuid.bytes)) {
    return ClientKind::kFirmwareUpdate;
  }
  return ClientKind::kOther;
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
      if (!win32::Scriptable(c)) continue;
      names += names.empty() ? "" : ", ";
      names += win32::CallName(c);
    }
    Fail(o.Path("call"), "expected one of " + names);
  }
  if (!win32::Scriptable(f.call)) {
    Fail(o.Path("call"), "GetLastError only reports the last failure and cannot fail");
  }
  if (const json* nth = o.Get("nth")) {
    if (!nth->is_number_unsigned() || nth->get<uint64_t>() == 0 ||
        nth->get<uint64_t>() > 0xFFFFFFFFu) {
      Fail(o.Path("nth"), "expected an integer from 1 to 4294967295 (calls count from 1)");
    }
    f.nth = static_cast<uint32_t>(nth->get<uint64_t>());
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
    ReadNumbers(*v, o.Path("driver_version"), 3, 0xFF, d->driverVersion);
    d->driverBuild =
        static_cast<uint16_t>(UnsignedValue((*v)[3], Index(o.Path("driver_version"), 3), 0xFFFF));
  }
  o.Unsigned("driver_version_reply_length", &d->driverVersionReplyLength, kReplyLengthLimit);
  o.Unsigned("interfaces_without_detail", &d->interfacesWithoutDetail);
  if (d->interfacesWithoutDetail > 255) {
    Fail(o.Path("interfaces_without_detail"), "expected an integer from 0 to 255");
  }
  o.Bool("open_fails", &d->openFails);
  o.Objects("win32_faults", 256,
            [&](const Obj& f) { d->win32Faults.push_back(ReadWin32Fault(f)); });
  d->stops = o.Unsigned("stop_after_replies", &d->stopAfterReplies);
  if (const json* list = o.Array("failed_connections", 256)) {
    for (size_t i = 0; i < list->size(); ++i) {
      const json& n = (*list)[i];
      if (!n.is_number_unsigned() || n.get<uint64_t>() == 0 || n.get<uint64_t>() > 0xFFFFFFFFu) {
        Fail(Index(o.Path("failed_connections"), i),
             "expected an integer from 1 to 4294967295 (connections count from 1)");
      }
      d->failedConnections.push_back(static_cast<uint32_t>(n.get<uint64_t>()));
    }
  }
}

void ReadProfile(const Obj& o, Profile* p) {
  o.Text("description", 1u << 16, &p->description);
  // Free text for people, such as the capture tool's note on masked secrets.
  std::string comment;
  // Read into a local and dropped. Without this read the key would be refused as unknown.
  o.Text("comment", 1u << 16, &comment);
  o.Object("device", [&](const Obj& d) { ReadDevice(d, &p->device); });
  if (const json* v = o.Get("clients")) {
    if (!v->is_object()) Fail("clients", "expected an object keyed by client GUID");
    // The keys are GUIDs, not fixed names, so the object is walked directly. Each client's own
    // object still goes through ReadObject and gets the check for unknown keys.
    for (auto it = v->begin(); it != v->end(); ++it) {
      const std::string path = Join("clients", it.key());
      ClientSpec client;
      if (!ParseGuid(it.key(), client.guid.data())) {
        Fail(path, "expected a client GUID such as 12F80028-B4B7-4B2D-ACA8-46E0FF65814C");
      }
      // Must be set before ReadClient runs, which uses it to decide whether a model is allowed and
      // which status codes fit.
      client.kind = KindOf(client.guid);
      ReadObject(*it, path, [&](const Obj& c) { ReadClient(c, &client); });
      for (const ClientSpec& other : p->clients) {
        // A JSON object holds a key once, so this catches one GUID spelt in two ways. It compares
        // the parsed bytes, not the texts.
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
  // Turns the count of bytes read into the offset of the last one. At the end of the input the
  // count can exceed the text, so it is capped at the text's size and the position falls just
  // behind the last character.
  const size_t last = bytesRead == 0 ? 0 : std::min(bytesRead - 1, text.size());
  uint32_t line = 1;
  uint32_t column = 1;
  // Counts the characters before the fault. For an opening brace, a line break, two spaces and an
  // x, the parser stops after 5 bytes; the offset is 4, and the result is 2:3. A line break at the
  // fault itself is not counted, so it is reported at the end of its own line. Columns count
  // bytes.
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

// Needs non-null profile and error pointers. *error is written just on failure, so a caller must
// go by the return value.
bool ParseProfile(const std::string& text, const std::string& source, Profile* profile,
                  std::string* error) {
  try {
    // Comments in the JSON are skipped, so a profile may carry notes between its keys. Syntax
    // errors arrive as parse_error, which is caught ahead of its base std::exception because it
    // alone has the byte position.
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/true,
                                  /*ignore_comments=*/true);
    if (!root.is_object()) Fail("", "expected a JSON object at the top");
    // Filled on the side and moved out once the whole document has passed, so a failure leaves the
    // caller's profile as it was.
    Profile p;
    p.source = source;
    ReadObject(root, "", [&](const Obj& o) { ReadProfile(o, &p); });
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
  // Keys, and the parser's quotes of the text, are the profile's own: one line all the same.
  *error = OneLineText(*error);
  // Reached through the handlers above, after the message has been flattened; the success path
  // returns inside the try.
  return false;
}

}  // namespace vesk::sim
