#include "sim/firmware/replies.h"

#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/version_mask.h"
#include "protocol/wire.h"
#include "sim/text/dotted_decimal.h"
#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

uint32_t Len(const std::string& s) {
  return static_cast<uint32_t>(s.size());
}
uint32_t Len(const Bytes& b) {
  return static_cast<uint32_t>(b.size());
}

// A host-interface reply of a known total size: the header (the model's interface version,
// the response code, the body length) and the status; fields follow at absolute offsets.
class HostReply {
 public:
  // The total counts the header, but the length field does not: a 16-byte reply, header and status
  // alone, says 4. The buffer starts as zeros, so padding and fields left unwritten are sent as
  // zero.
  HostReply(const FirmwareModel& model, uint32_t requestCode, uint32_t total, uint32_t status)
      : bytes_(total, 0), w_(bytes_.data(), total) {
    w_.U8(kVersionMajorOffset, model.interfaceVersion[0]);
    w_.U8(kVersionMinorOffset, model.interfaceVersion[1]);
    w_.U16(kReservedOffset, 0);
    w_.U32(kCodeOffset, requestCode | kResponseCodeBit);
    w_.U32(kLengthOffset, total - kHeaderSize);
    w_.U32(kStatusOffset, status);
  }
  // The writer points into this object's own buffer, and a copy's writer would still point into
  // the first one.
  HostReply(const HostReply&) = delete;
  HostReply& operator=(const HostReply&) = delete;

  WireWriter& w() { return w_; }
  // Writes the characters without a length or a terminator; the zeros behind them come from the
  // constructor.
  void Text(uint32_t offset, const std::string& text) { w_.Bytes(offset, text.data(), Len(text)); }
  void Raw(uint32_t offset, const Bytes& bytes) { w_.Bytes(offset, bytes.data(), Len(bytes)); }
  void Raw(uint32_t offset, const Identifier& id) {
    w_.Bytes(offset, id.data(), static_cast<uint32_t>(id.size()));
  }
  // A 16-bit length, then the characters: a length-prefixed text, or a ShortString (whose
  // 20 character bytes are zero past the text).
  void Prefixed(uint32_t offset, const std::string& text) {
    w_.U16(offset, static_cast<uint16_t>(Len(text)));
    Text(offset + 2, text);
  }
  void Time(uint32_t offset, const FirmwareTimeValue& t) {
    // Seven 16-bit words in wire order, with the weekday between month and day. They take 14
    // bytes, which is where the audit record's next field begins.
    const uint16_t fields[7] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second};
    for (uint32_t i = 0; i < 7; ++i) w_.U16(offset + 2 * i, fields[i]);
  }
  // Ends the reply: the buffer moves out, so nothing may be written through w() afterwards.
  Bytes Take() { return std::move(bytes_); }

 private:
  // Must stay declared before w_, since members are initialised in this order and w_ takes the
  // address of this buffer.
  Bytes bytes_;
  WireWriter w_;
};

// A host-interface reply of variable wire form, written front to back: texts as a 16-bit
// length and the characters, lists as a 32-bit count and the entries.
class HostStream {
 public:
  // The status is 0: only a successful reply takes this form.
  HostStream(const FirmwareModel& model, uint32_t requestCode) : bytes_(kStatusOffset + 4, 0) {
    bytes_[kVersionMajorOffset] = model.interfaceVersion[0];
    bytes_[kVersionMinorOffset] = model.interfaceVersion[1];
    // The length field stays 0 until Take, when the size of the body is known.
    StoreU32(&bytes_[kCodeOffset], requestCode | kResponseCodeBit);
  }
  void U32(uint32_t v) { StoreU32(Grow(4), v); }
  void U16(uint16_t v) { StoreU16(Grow(2), v); }
  // A count of 0 appends nothing and does not touch the pointer, which may be null for an empty
  // vector.
  void Raw(const uint8_t* data, uint32_t count) {
    uint8_t* at = Grow(count);
    for (uint32_t i = 0; i < count; ++i) at[i] = data[i];
  }
  void Raw(const Identifier& id) { Raw(id.data(), static_cast<uint32_t>(id.size())); }
  void Text(const std::string& text) {
    U16(static_cast<uint16_t>(Len(text)));
    Raw(reinterpret_cast<const uint8_t*>(text.data()), Len(text));
  }
  Bytes Take() {
    // Has to come after the last field, because the length covers what was appended up to here,
    // without the header.
    StoreU32(&bytes_[kLengthOffset], Len(bytes_) - kHeaderSize);
    return std::move(bytes_);
  }

 private:
  // The returned pointer is good only until the next call, as resizing can move the storage. The
  // new bytes are zero.
  uint8_t* Grow(uint32_t count) {
    const size_t at = bytes_.size();
    bytes_.resize(at + count);
    return bytes_.data() + at;
  }
  Bytes bytes_;
};

uint32_t CodeOf(Row row) {
  return CatalogueRow(row).code;
}
uint32_t CapacityOf(Row row) {
  return CatalogueRow(row).capacity;
}

// Replies whose size never varies; the firmware sends them whole even with an error status.
bool FixedSize(Row row) {
  switch (row) {
    case Row::GetLocalSystemAccount:
    case Row::GetInterfaceVersion:
    case Row::GetProvisioningMode:
    case Row::GetConfigServerInfo:
    case Row::GetProvisioningState:
    case Row::GetNetworkState:
    case Row::GetSolIderState:
    case Row::GetEndOfPostState:
    case Row::GetProvTlsMode:
    case Row::GetZtcEnabledStatus:
    case Row::GetPid:
    case Row::CheckNetworkStatus:
    case Row::StartConfiguration:
    case Row::Unprovision:
    case Row::PartialUnprovision:
      return true;
    // Their length follows what they hold; a new row says which it is.
    case Row::GetCodeVersions:
    case Row::GetOrvState:
    case Row::GetTcpipParameters:
    case Row::GetAuditRecord:
    case Row::GetConfServerFqdn:
    case Row::GetPkiFqdnSuffix:
    case Row::GetRemoteAccessConnectionStatus:
    case Row::GetConfigServerData:
    case Row::GetVrelAuditRecord:
    case Row::EnumerateHashHandles:
    case Row::GetCertificateHashEntry:
    case Row::GetDataForConnectivityService:
    case Row::GetDataForConnectivityServiceV2:
    case Row::GetCurrentSelectedServiceProvider:
    case Row::FwuGetVersion:
      return false;
  }
  return false;
}

// A whole reply with nothing set behind the status. It suits commands that only report success,
// and GetInterfaceVersion, whose answer is already in the header.
Bytes Fixed(const FirmwareModel& m, Row row) {
  HostReply r(m, CodeOf(row), CapacityOf(row), 0);
  return r.Take();
}

// The size follows the kind of command: the full catalogue capacity for a fixed reply, with zeros
// for its fields, or 16 bytes for the others.
Bytes ErrorReply(const FirmwareModel& m, Row row, uint32_t status) {
  HostReply r(m, CodeOf(row), FixedSize(row) ? CapacityOf(row) : 16, status);
  return r.Take();
}

Bytes LocalSystemAccount(const FirmwareModel& m) {
  HostReply r(m, CodeOf(Row::GetLocalSystemAccount), CapacityOf(Row::GetLocalSystemAccount), 0);
  r.Text(16, m.accountUser);  // 33-byte fields: the zero behind the text is already there
  // The first field starts at 16 and is 33 bytes long, so the second starts at 49.
  r.Text(49, m.accountPassword);
  return r.Take();
}

Bytes CodeVersions(const FirmwareModel& m) {
  const std::vector<CodeVersionEntry> entries = EffectiveCodeVersions(m);
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // The BIOS version has the 65 bytes from 16 to 80, then comes the count. An entry is two
  // ShortStrings of 22 bytes, so the six default entries give 85 + 264 = 349 bytes.
  HostReply r(m, CodeOf(Row::GetCodeVersions), 85 + 44 * n, 0);
  r.Text(16, m.biosVersion);
  r.w().U32(81, n);
  for (uint32_t i = 0; i < n; ++i) {
    r.Prefixed(85 + 44 * i, entries[i].name);
    r.Prefixed(85 + 44 * i + 22, entries[i].version);
  }
  return r.Take();
}

Bytes OrvState(const FirmwareModel& m, const uint8_t* request) {
  const uint32_t code = CodeOf(Row::GetOrvState);
  for (const StateBlock& block : m.orvState) {
    bool same = true;
    // Reads request bytes 12 to 27 without a length test here; the caller has already compared the
    // length with the catalogue's. The first block with the same identifier wins.
    for (uint32_t i = 0; i < 16; ++i) same = same && block.identifier[i] == request[12 + i];
    if (!same) continue;
    const uint32_t n = Len(block.data);
    HostReply r(m, code, 36 + n, 0);
    r.Raw(16, block.identifier);
    r.w().U32(32, n);
    r.Raw(36, block.data);
    return r.Take();
  }
  // No block matched, so the reply is a bare status.
  HostReply r(m, code, 16, kInvalidParameterStatus);
  return r.Take();
}

Bytes ProvisioningMode(const FirmwareModel& m) {
  HostReply r(m, CodeOf(Row::GetProvisioningMode), CapacityOf(Row::GetProvisioningMode), 0);
  r.w().U32(16, m.provisioningMode);
  r.w().U32(20, m.legacyMode);
  return r.Take();
}

Bytes TcpipParameters(const FirmwareModel& m) {
  const uint32_t n = Len(m.domainName);
  // The fixed part ends after the 16-bit text length at 40, hence 42. The default domain name has
  // 16 characters and makes the reply 58 bytes.
  HostReply r(m, CodeOf(Row::GetTcpipParameters), 42 + n, 0);
  r.w().U32(16, m.dhcpMode);
  r.w().U32(20, m.localAddress);
  r.w().U32(24, m.subnetMask);
  r.w().U32(28, m.defaultGateway);
  r.w().U32(32, m.primaryDns);
  r.w().U32(36, m.secondaryDns);
  r.Prefixed(40, m.domainName);
  return r.Take();
}

Bytes ConfigServerInfo(const FirmwareModel& m) {
  HostReply r(m, CodeOf(Row::GetConfigServerInfo), CapacityOf(Row::GetConfigServerInfo), 0);
  uint32_t address = 0;
  ParseIPv4(m.configServerAddress, &address);  // a server known by another address shows 0
  r.w().U32(16, address);
  r.w().U16(20, m.configServerPort);
  return r.Take();
}

// For commands whose whole answer is one 32-bit value behind the status.
Bytes OneWord(const FirmwareModel& m, Row row, uint32_t value) {
  HostReply r(m, CodeOf(row), CapacityOf(row), 0);
  r.w().U32(16, value);
  return r.Take();
}

Bytes SolIderState(const FirmwareModel& m) {
  HostReply r(m, CodeOf(Row::GetSolIderState), CapacityOf(Row::GetSolIderState), 0);
  r.w().U32(16, m.solEnabled);
  r.w().U32(20, m.iderEnabled);
  return r.Take();
}

Bytes EndOfPostState(const FirmwareModel& m) {
  HostReply r(m, CodeOf(Row::GetEndOfPostState), CapacityOf(Row::GetEndOfPostState), 0);
  r.w().U8(16, m.endOfPost);
  return r.Take();
}

// Both forms of the setup audit record; the VREL form carries the server address as text.
Bytes AuditRecord(const FirmwareModel& m, bool vrel) {
  const uint32_t n = Len(m.auditServerFqdn);
  // Both forms are alike up to the server address at 153. There the VREL form has 46 bytes of text
  // where the other has a 4-byte word, so all that follows moves by 42. Either size is the time's
  // offset plus 14 bytes of time and 2 of text length: 199 + 16 = 215 and 157 + 16 = 173.
  const uint32_t fixedPart = vrel ? 215 : 173;
  HostReply r(m, CodeOf(vrel ? Row::GetVrelAuditRecord : Row::GetAuditRecord), fixedPart + n, 0);
  r.w().U8(16, m.auditTlsMode);
  r.w().U32(17, m.auditSecureDns);
  r.w().U32(21, m.auditHostInitiated);
  r.w().U32(25, m.auditHashType);
  // The field runs from 29 to 92, 64 bytes; a shorter hash leaves zeros behind it.
  r.Raw(29, m.auditHash);
  r.Raw(93, m.auditCaSerials);
  r.w().U32(141, m.auditAdditionalCaSerials);
  r.w().U32(145, m.auditOemDefault);
  r.w().U32(149, m.auditTimeValid);
  uint32_t timeAt = 157;
  if (vrel) {
    r.Text(153, m.auditServerAddress);
    timeAt = 199;
  } else {
    uint32_t address = 0;
    ParseIPv4(m.auditServerAddress, &address);
    r.w().U32(153, address);
  }
  r.Time(timeAt, m.auditTlsStartTime);
  r.Prefixed(timeAt + 14, m.auditServerFqdn);
  return r.Take();
}

Bytes Pid(const FirmwareModel& m) {
  HostReply r(m, CodeOf(Row::GetPid), CapacityOf(Row::GetPid), 0);
  r.Text(16, m.pid);
  return r.Take();
}

// GetConfServerFqdn and GetPkiFqdnSuffix: a 16-bit length and the text.
Bytes LengthPrefixedText(const FirmwareModel& m, Row row, const std::string& text) {
  // The text's length is at 16 and its characters start at 18, so an empty text gives an 18-byte
  // reply.
  HostReply r(m, CodeOf(row), 18 + Len(text), 0);
  r.Prefixed(16, text);
  return r.Take();
}

Bytes RemoteAccessStatus(const FirmwareModel& m) {
  const uint32_t n = Len(m.mpsHostname);
  // The three words end at 28; the 16-bit length brings the fixed part to 30.
  HostReply r(m, CodeOf(Row::GetRemoteAccessConnectionStatus), 30 + n, 0);
  r.w().U32(16, m.networkConnectionStatus);
  r.w().U32(20, m.remoteAccessStatus);
  r.w().U32(24, m.remoteAccessTrigger);
  r.Prefixed(28, m.mpsHostname);
  return r.Take();
}

Bytes ConfigServerData(const FirmwareModel& m) {
  const uint32_t n = Len(m.configServerFqdn);
  // The fields are packed: the address text follows the 2-byte port directly at 18 and has 46
  // bytes, up to the name's length at 64.
  HostReply r(m, CodeOf(Row::GetConfigServerData), 66 + n, 0);
  r.w().U16(16, m.configServerPort);
  r.Text(18, m.configServerAddress);
  r.Prefixed(64, m.configServerFqdn);
  return r.Take();
}

Bytes HashHandles(const FirmwareModel& m) {
  const uint32_t n = static_cast<uint32_t>(m.certificateHashes.size());
  // Four bytes for each handle behind the count, so the three default entries give 32 bytes. These
  // are the values GetCertificateHashEntry looks up.
  HostReply r(m, CodeOf(Row::EnumerateHashHandles), 20 + 4 * n, 0);
  r.w().U32(16, n);
  for (uint32_t i = 0; i < n; ++i) r.w().U32(20 + 4 * i, m.certificateHashes[i].handle);
  return r.Take();
}

Bytes CertificateHash(const FirmwareModel& m, const uint8_t* request) {
  const uint32_t code = CodeOf(Row::GetCertificateHashEntry);
  // The handle is the first word behind the request's header; the caller's length check covers
  // this read.
  const uint32_t handle = LoadU32(request + 12);
  for (const CertificateHashEntry& e : m.certificateHashes) {
    if (e.handle != handle) continue;
    // 91 is the offset of the name's characters: the hash has 64 bytes from 24, the algorithm byte
    // is at 88 and the name's length at 89. "Example Root CA 1" adds 17, which makes 108.
    HostReply r(m, code, 91 + Len(e.name), 0);
    r.w().U32(16, e.isDefault);
    r.w().U32(20, e.isActive);
    r.Raw(24, e.hash);
    r.w().U8(88, e.algorithm);
    r.Prefixed(89, e.name);
    return r.Take();
  }
  HostReply r(m, code, 16, kInvalidParameterStatus);
  return r.Take();
}

// Both generations of the connectivity-service data share everything up to the contract's
// alternate contact.
Bytes ConnectivityData(const FirmwareModel& m, bool v2) {
  // Nothing here has a fixed offset, since texts and lists come between the fields. The order of
  // the calls is the wire format, and moving one shifts everything after it.
  HostStream s(
      m, CodeOf(v2 ? Row::GetDataForConnectivityServiceV2 : Row::GetDataForConnectivityService));
  s.Raw(m.enablerIdentifier);
  s.Text(m.enablerDescription);
  s.U32(m.supportChannelIdentifier);
  s.Text(m.supportChannelDescription);
  s.U32(static_cast<uint32_t>(m.serviceTypes.size()));
  for (const ServiceTypeInfo& t : m.serviceTypes) {
    s.U32(t.identifier);
    s.Text(t.description);
  }
  s.Raw(m.hostIdentifier);
  s.Text(m.authCode);
  // The count goes out even when it is 0, and then the record ends here.
  s.U32(static_cast<uint32_t>(m.contracts.size()));
  for (const ContractInfo& c : m.contracts) {
    s.Text(c.identifier);
    s.U32(c.serviceType);
    s.Raw(c.providerIdentifier);
    s.Text(c.displayName);
    s.Text(c.phoneNumber);
    s.Text(c.alternateContact);
    // The first generation ends a contract with its list of policies and skips the status fields
    // below.
    if (!v2) {
      s.U32(static_cast<uint32_t>(c.policies.size()));
      for (const PolicyInfo& p : c.policies) {
        s.U32(p.type);
        s.U32(p.idleTimeout);
        // This length is a 32-bit word, unlike the 16-bit one in front of a text. The default
        // policies, with 0 and 4 bytes of data, take 12 and 16 bytes.
        s.U32(Len(p.extendedData));
        s.Raw(p.extendedData.data(), Len(p.extendedData));
      }
      continue;
    }
    s.U32(c.status);
    s.Text(c.statusReason);
    // Only a proactive (type 2) contract carries its policy on the wire.
    if (c.serviceType == 2) {
      s.U32(c.hourOfDay);
      s.U32(c.minuteOfHour);
      s.U32(c.durationLimit);
    }
  }
  return s.Take();
}

Bytes SelectedServiceProvider(const FirmwareModel& m) {
  // With the default model the body behind the status is 4 + 16 + 26 + 13 + 21 = 80 bytes, so the
  // reply has 96 bytes and its length field says 84.
  HostStream s(m, CodeOf(Row::GetCurrentSelectedServiceProvider));
  s.U32(m.selectedProvider.serviceType);
  s.Raw(m.selectedProvider.identifier);
  s.Text(m.selectedProvider.displayName);
  s.Text(m.selectedProvider.phoneNumber);
  s.Text(m.selectedProvider.alternateContact);
  return s.Take();
}

// The reply of a request the firmware accepted, with status 0.
Bytes Encode(Row row, FirmwareModel& m, const uint8_t* request) {
  // Takes the model by non-const reference for the sake of the three configuration commands at the
  // end. With no default label, a compiler that checks switches over enums can point out a new row
  // that is not handled.
  switch (row) {
    case Row::GetLocalSystemAccount:
      return LocalSystemAccount(m);
    case Row::GetCodeVersions:
      return CodeVersions(m);
    case Row::GetInterfaceVersion:
      return Fixed(m, row);
    case Row::GetOrvState:
      return OrvState(m, request);
    case Row::GetProvisioningMode:
      return ProvisioningMode(m);
    case Row::GetTcpipParameters:
      return TcpipParameters(m);
    case Row::GetConfigServerInfo:
      return ConfigServerInfo(m);
    case Row::GetProvisioningState:
      return OneWord(m, row, m.provisioningState);
    case Row::GetNetworkState:
      return OneWord(m, row, m.networkState);
    case Row::GetSolIderState:
      return SolIderState(m);
    case Row::GetEndOfPostState:
      return EndOfPostState(m);
    case Row::GetAuditRecord:
      return AuditRecord(m, false);
    case Row::GetProvTlsMode:
      return OneWord(m, row, m.provisioningTlsMode);
    case Row::GetZtcEnabledStatus:
      return OneWord(m, row, m.ztcEnabled);
    case Row::GetConfServerFqdn:
      return LengthPrefixedText(m, row, m.configServerFqdn);
    case Row::GetPkiFqdnSuffix:
      return LengthPrefixedText(m, row, m.pkiFqdnSuffix);
    case Row::GetPid:
      return Pid(m);
    case Row::GetRemoteAccessConnectionStatus:
      return RemoteAccessStatus(m);
    case Row::GetConfigServerData:
      return ConfigServerData(m);
    case Row::GetVrelAuditRecord:
      return AuditRecord(m, true);
    case Row::EnumerateHashHandles:
      return HashHandles(m);
    case Row::GetCertificateHashEntry:
      return CertificateHash(m, request);
    case Row::GetDataForConnectivityService:
      return ConnectivityData(m, false);
    case Row::GetDataForConnectivityServiceV2:
      return ConnectivityData(m, true);
    case Row::GetCurrentSelectedServiceProvider:
      return SelectedServiceProvider(m);
    case Row::StartConfiguration:
      // Changed in the model itself, so the next GetProvisioningState reports it. A request
      // answered with an error status never gets here and leaves the state as it was.
      m.provisioningState = 1;  // "In": configuration has begun
      return Fixed(m, row);
    case Row::Unprovision:
    case Row::PartialUnprovision:
      m.provisioningState = 0;  // "Pre": ready to be provisioned again
      return Fixed(m, row);
    case Row::CheckNetworkStatus:
    // Takes no part in this interface: the caller turns it away before encoding. It is listed to
    // complete the switch.
    case Row::FwuGetVersion:
      break;
  }
  return Fixed(m, row);
}

}  // namespace

ModelAnswer AnswerHostInterface(FirmwareModel& m, const uint8_t* request, uint32_t length) {
  // Comes first because the header reads and the subtractions of kHeaderSize below need at least a
  // whole header.
  if (request == nullptr || length < kHeaderSize) {
    return ModelAnswer::Silent("request of " + std::to_string(length) +
                               " bytes has no whole header");
  }
  WireReader r(request, length);
  const uint32_t code = r.U32(kCodeOffset);
  // The header must announce exactly the bytes behind it, so a cut message and one with extra
  // bytes both get silence.
  if (r.U32(kLengthOffset) != length - kHeaderSize) {
    return ModelAnswer::Silent("header length " + std::to_string(r.U32(kLengthOffset)) +
                               " disagrees with " + std::to_string(length - kHeaderSize) +
                               " body bytes");
  }
  if (r.U16(kReservedOffset) != 0) return ModelAnswer::Silent("reserved header field is not 0");
  Row row{};
  // The catalogue also holds the firmware update query, which AnswerFirmwareUpdate serves, so its
  // code counts as unknown on this interface.
  if (!FindRow(code, &row) || row == Row::FwuGetVersion) {
    return ModelAnswer::Silent("unknown command code " + CodeText(code));
  }
  const CatalogueEntry* entry = &CatalogueRow(row);
  // Only the first two version numbers matter here: 6.0.3.1120 is looked up as 6.0.
  const uint32_t versionBit =
      VersionToMask(static_cast<uint8_t>(m.version[0]), static_cast<uint8_t>(m.version[1]));
  // A major version without a bit of its own offers everything: nothing says otherwise.
  if (versionBit != 0 && (entry->versionMask & versionBit) == 0) {
    return ModelAnswer::Silent(std::string(entry->name) + " is not offered by firmware " +
                               VersionText(m.version, 2));
  }
  // The encoders that read a parameter from the request rely on this exact match, as they do not
  // check the length themselves.
  if (length != entry->requestLength) {
    return ModelAnswer::Silent(std::string(entry->name) + " needs a request of " +
                               std::to_string(entry->requestLength) + " bytes, not " +
                               std::to_string(length));
  }
  // A status set for this command takes the place of the normal reply. The protocol checks above
  // still come first, so a malformed request gets silence, not this status.
  const uint32_t status = FirmwareStatus(m, code);
  if (status != 0) return ModelAnswer::With(ErrorReply(m, row, status));
  return ModelAnswer::With(Encode(row, m, request));
}

}  // namespace vesk::sim
