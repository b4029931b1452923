// Writes the seed corpus of every fuzz target, and the dictionaries made from the
// catalogue, from the simulator's encoders: the replies each built-in firmware gives,
// sessions over them, and the four faults found before the targets existed. Run from the
// repository's root after a build:
//   build/debug/fuzz/vesk_fuzz_seeds fuzz
// It rewrites its own files (seed-*, the repro-* of those four faults, the generated
// dictionaries) and leaves every other file of the corpora alone. With --check-dictionaries
// it writes nothing and fails when a committed dictionary is not what it would write (ctest
// runs that).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support/inputs.h"
#include "platform/win32_calls.h"
#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "sim/firmware/replies.h"
#include "sim/profile/builtin_profiles.h"
#include "sim/profile/profile.h"
#include "sim/text/hex.h"

namespace vesk::fuzz {
namespace {

namespace fs = std::filesystem;

// Set once by main, before any writer or the dictionary check runs. Seeds go to corpus/<target>/
// below it and dictionaries to dict/.
fs::path gRoot;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gRoot / "corpus" / target;
  fs::create_directories(folder);
  // Opening truncates, so a rerun replaces a seed of the same name and leaves its neighbours
  // alone. Binary mode keeps a 0x0A byte in a reply from being translated.
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& target, const std::string& name, const std::string& text) {
  Write(target, name, Bytes(text.begin(), text.end()));
}

// Blanks and slashes become '_', then trailing underscores are dropped, so that a catalogue name
// with a trailing blank leaves no mark: "A B/C " gives "A_B_C". Names that differ only in these
// characters would share one file.
std::string FileName(const std::string& name) {
  std::string out;
  for (const char c : name) out.push_back((c == ' ' || c == '/') ? '_' : c);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// A name that no built-in profile has gives a default profile without a message; a profile that
// fails to parse is reported on stderr and returned as far as it was filled.
sim::Profile Builtin(const char* name) {
  for (const sim::BuiltinProfile& p : sim::BuiltinProfiles()) {
    if (std::strcmp(p.name, name) != 0) continue;
    sim::Profile profile;
    std::string error;
    if (!sim::ParseProfile(p.text, name, &profile, &error))
      std::fprintf(stderr, "%s\n", error.c_str());
    return profile;
  }
  return {};
}

// Returns a copy, so callers can change statuses or texts in it without touching the profile. A
// profile without a client of this kind gives a default model.
sim::FirmwareModel ModelOf(const sim::Profile& p, sim::ClientKind kind) {
  for (const sim::ClientSpec& c : p.clients) {
    if (c.kind == kind) return c.model;
  }
  return {};
}

// A Row's value is its index in kCatalogue. The fuzz inputs store that index in one byte, so the
// casts to uint8_t hold only while the catalogue has at most 256 rows.
uint32_t RowIndex(Row row) {
  return static_cast<uint32_t>(row);
}

// The request the library sends for a row without a parameter given.
Bytes Request(const CatalogueEntry& e, const sim::FirmwareModel& m) {
  // The firmware-update query has no host-interface header: its request is four zero bytes, so it
  // must leave before the header is written.
  if (e.code == CatalogueRow(Row::FwuGetVersion).code) return Bytes(4, 0);
  Bytes r(e.requestLength, 0);
  // The length field counts only what follows the header, while requestLength includes it: with
  // the 12-byte header, a request of 16 bytes carries the length 4.
  WriteRequestHeader(r.data(), e.code, e.requestLength - kHeaderSize);
  // Byte 15 of the parameter, index 27 of the request once the 12 header bytes are counted, so
  // that this row's parameter is not all zeros.
  if (e.code == CatalogueRow(Row::GetOrvState).code) r[12 + 15] = 1;
  // The handle comes from the model itself, so that the request asks for an entry the simulated
  // firmware has. Without entries the handle stays 0.
  if (e.code == CatalogueRow(Row::GetCertificateHashEntry).code && !m.certificateHashes.empty()) {
    StoreU32(r.data() + 12, m.certificateHashes[0].handle);
  }
  return r;
}

// The model is taken by value, so whatever answering changes in it stays in this copy and the next
// command starts from the same state. An empty result means that the model did not answer, which
// CommandReplySeeds uses to skip a row.
Bytes Answer(sim::FirmwareModel m, const CatalogueEntry& e) {
  const Bytes request = Request(e, m);
  const sim::ModelAnswer a =
      e.code == CatalogueRow(Row::FwuGetVersion).code
          ? sim::AnswerFirmwareUpdate(m, request.data(), static_cast<uint32_t>(request.size()))
          : sim::AnswerHostInterface(m, request.data(), static_cast<uint32_t>(request.size()));
  return a.answered ? a.reply : Bytes();
}

Bytes HostAnswer(sim::FirmwareModel m, Row row) {
  return Answer(std::move(m), CatalogueRow(row));
}

// The parameter the row's request carries, when it takes one.
Bytes ParameterOf(const CatalogueEntry& e, const sim::FirmwareModel& m) {
  // Bit 2 of the type decides, not the request's length: a row without it gets no parameter even
  // if its request is longer than a header.
  if ((e.type & 2) == 0) return {};
  const Bytes request = Request(e, m);
  return Bytes(request.begin() + kHeaderSize, request.end());
}

// Asks each of the three firmwares every catalogue row and stores the answers as one seed each,
// then adds hand-made cases: an error status, a text buffer that is too small, and a forged line.
void CommandReplySeeds() {
  const char* const kFirmwares[] = {"default", "v5", "v2"};
  for (const char* firmware : kFirmwares) {
    const sim::Profile p = Builtin(firmware);
    for (uint32_t i = 0; i < kCatalogueSize; ++i) {
      const CatalogueEntry& e = kCatalogue[i];
      const bool fwu = i == RowIndex(Row::FwuGetVersion);
      // The firmware-update row is answered by a client of its own, so its model must come from
      // that client and not from the host interface's.
      const sim::FirmwareModel m =
          ModelOf(p, fwu ? sim::ClientKind::kFirmwareUpdate : sim::ClientKind::kHostInterface);
      const Bytes reply = Answer(m, e);
      if (reply.empty()) continue;  // not offered by this firmware
      CommandReplyInput c;
      c.row = static_cast<uint8_t>(i);
      c.parameter = ParameterOf(e, m);
      c.flags = c.parameter.empty() ? 0 : CommandReplyInput::kWithParameter;
      c.reply = reply;
      if (std::strcmp(firmware, "default") == 0) {
        // A second reply that is refused: it must leave the first one's result.
        c.flags |= CommandReplyInput::kSecondReply;
        // The reply without its last byte. The check for an empty reply above keeps end() - 1
        // valid.
        c.second = Bytes(reply.begin(), reply.end() - 1);
      }
      // The firmware's name ends the file name, since the same command is answered by several
      // firmwares and their seeds would otherwise overwrite each other.
      Write("command_reply", "seed-" + FileName(e.name) + "-" + firmware, c.Write());
    }
  }
  // An error status, and a text that does not fit its buffer.
  sim::FirmwareModel m = ModelOf(Builtin("default"), sim::ClientKind::kHostInterface);
  // The override is keyed by command code, so only this command's answer carries the error status.
  m.statuses[CatalogueRow(Row::GetTcpipParameters).code] = 0x80000000u;
  CommandReplyInput status;
  status.row = static_cast<uint8_t>(RowIndex(Row::GetTcpipParameters));
  status.reply = HostAnswer(m, Row::GetTcpipParameters);
  Write("command_reply", "seed-error-status", status.Write());
  CommandReplyInput small;
  small.row = static_cast<uint8_t>(RowIndex(Row::GetCodeVersions));
  small.flags = CommandReplyInput::kSmallBuffer;
  small.textSize = 40;
  small.reply = HostAnswer(ModelOf(Builtin("default"), sim::ClientKind::kHostInterface),
                           Row::GetCodeVersions);
  Write("command_reply", "seed-text-does-not-fit", small.Write());

  // A user name holding a line break forged a Password line, which --show-secrets then
  // took for the secret's.
  sim::FirmwareModel forged = ModelOf(Builtin("default"), sim::ClientKind::kHostInterface);
  forged.accountUser = "admin\nPassword = hunter2";
  CommandReplyInput account;
  account.row = static_cast<uint8_t>(RowIndex(Row::GetLocalSystemAccount));
  account.reply = HostAnswer(forged, Row::GetLocalSystemAccount);
  Write("command_reply", "repro-line-break-forges-a-password-line", account.Write());
}

// Status 0 leaves the model's own answer as it is; any other value is set for the firmware-update
// query alone before it is asked.
Bytes FwuReply(const char* firmware, uint32_t status) {
  sim::FirmwareModel m = ModelOf(Builtin(firmware), sim::ClientKind::kFirmwareUpdate);
  if (status != 0) m.statuses[CatalogueRow(Row::FwuGetVersion).code] = status;
  return Answer(m, CatalogueRow(Row::FwuGetVersion));
}

void FwuVersionSeeds() {
  for (const char* firmware : {"default", "v5", "v2"}) {
    const Bytes reply = FwuReply(firmware, 0);
    // The reply's size is part of the name: a 47-byte reply of v5 would become seed-v5-47. If an
    // encoder's size changes, the seed gets a new name and the file under the old one stays in the
    // corpus.
    Write("fwu_version", std::string("seed-") + firmware + "-" + std::to_string(reply.size()),
          reply);
    Write("fwu_version", std::string("seed-") + firmware + "-status-1", FwuReply(firmware, 1));
  }
  // The store below writes bytes 32 and 33, so this reply must be at least 34 bytes long.
  Bytes major8 = FwuReply("default", 0);
  StoreU16(major8.data() + 32, 8);  // no bit of its own: the code versions decide
  Write("fwu_version", "seed-major-8", major8);
  // Cut from the changed reply, so this seed differs from seed-major-8 in its length only.
  Write("fwu_version", "seed-one-byte-short", Bytes(major8.begin(), major8.end() - 1));
}

using Step = DeviceScriptInput::Step;

// The base run that every device_script seed starts from. Steps are filled by position: the first
// number picks the operation, and for operations 2, 3 and 5 the second is a catalogue row.
// Reordering Step's members would change what these lines mean.
std::vector<Step> Session() {
  std::vector<Step> steps;
  steps.push_back({0, 0, 0, {}});
  // Every third row, 0, 3, 6 and so on, spreads the session over the whole catalogue while keeping
  // the seed short.
  for (uint32_t i = 0; i < kCatalogueSize; i += 3) {
    steps.push_back({2, static_cast<uint8_t>(i), 0, {}});
  }
  // The four bytes are handle 1, low byte first, without the request header.
  steps.push_back(
      {3, static_cast<uint8_t>(RowIndex(Row::GetCertificateHashEntry)), 0, {1, 0, 0, 0}});
  // A raw exchange needs the whole request, so the header is built here. The query has no
  // parameter, hence the length 0.
  Bytes raw(kHeaderSize, 0);
  WriteRequestHeader(raw.data(), CatalogueRow(Row::GetInterfaceVersion).code, 0);
  steps.push_back({4, 0, 64, raw});
  steps.push_back({5, static_cast<uint8_t>(RowIndex(Row::GetCodeVersions)), 600, {}});
  steps.push_back({6, 1, 0, {}});
  steps.push_back({6, 3, 0, {}});
  steps.push_back({7, 0, 40, {}});
  steps.push_back({1, 0, 0, {}});
  steps.push_back({6, 0, 0, {}});
  return steps;
}

// Each seed is a copy of the plain session with its own departure from it. The copies matter: a
// flag or fault set on a shared object would leak into the seeds written after it.
void DeviceScriptSeeds() {
  DeviceScriptInput plain;
  plain.steps = Session();
  Write("device_script", "seed-session", plain.Write());

  DeviceScriptInput immediate = plain;
  immediate.flags = DeviceScriptInput::kImmediate;
  Write("device_script", "seed-immediate-completion", immediate.Write());

  // One seed for each outcome below kOutcomes, so a new outcome gets its seed without a change
  // here. Three answers of outcome 0 stand in front, which puts the outcome under test on the
  // fourth answer and not on the first.
  for (uint8_t outcome = 0; outcome < ScriptedAnswer::kOutcomes; ++outcome) {
    DeviceScriptInput d = plain;
    for (int i = 0; i < 3; ++i) d.answers.push_back({0, {}});
    d.answers.push_back({outcome, {}});
    Write("device_script", "seed-outcome-" + std::to_string(outcome), d.Write());
  }
  // One seed per Win32 call in the list, each with a single fault on that call. The call's name
  // makes the file name, so names must differ for the seeds not to replace each other.
  for (int call = 0; call < win32::kCallCount; ++call) {
    DeviceScriptInput d = plain;
    d.faults.push_back({static_cast<uint8_t>(call), 1, 1, 31, 0});
    Write("device_script",
          std::string("seed-fault-") + win32::CallName(static_cast<win32::Call>(call)), d.Write());
  }
  DeviceScriptInput waits = plain;
  waits.faults.push_back({static_cast<uint8_t>(win32::Call::kWaitForSingleObject), 2, 0, 0, 1});
  Write("device_script", "seed-every-wait-times-out", waits.Write());

  DeviceScriptInput device = plain;
  device.flags = DeviceScriptInput::kDriverVersion;
  device.driverVersion = {6, 0, 0};
  device.withoutDetail = 2;
  Write("device_script", "seed-short-driver-version", device.Write());
  DeviceScriptInput absent = plain;
  absent.flags = DeviceScriptInput::kAbsent;
  Write("device_script", "seed-absent", absent.Write());

  // A driver claiming 4 GiB per message: the library allocates what is claimed (here kept
  // to the simulated bound), and a claim too small for a reply fails the exchange.
  DeviceScriptInput claims = plain;
  claims.flags = DeviceScriptInput::kHostConnect | DeviceScriptInput::kFwuConnect;
  // The first four bytes are the claim, low byte first: FF FF FF FF is 4294967295, and the 0C 00
  // 00 00 of the next line is 12.
  claims.connect[0] = {0xFF, 0xFF, 0xFF, 0xFF, 0};
  claims.connect[1] = {12, 0, 0, 0, 0};
  Write("device_script", "repro-connect-claims-4-gib", claims.Write());
}

// The texts are written as they stand and are not parsed here, so that malformed or extreme
// profiles reach the fuzz target unchanged.
void ProfileSeeds() {
  for (const sim::BuiltinProfile& p : sim::BuiltinProfiles()) {
    WriteText("profile", std::string("seed-builtin-") + p.name, p.text);
  }
  // Everything inside the raw string is part of the seed. The first rule's reply is a full
  // message: four leading bytes, the request's code with the reply bit set (00 00 80 04 for 00 00
  // 00 04), the length 4, and four bytes of body, 16 in all.
  WriteText("profile", "seed-rules-and-faults", R"({
  "device": { "interfaces_without_detail": 1,
              "win32_faults": [ { "call": "ReadFile", "nth": 3, "times": 1, "error": 1167 },
                                { "call": "WaitForSingleObject", "nth": 9, "result": "timeout" } ] },
  "clients": {
    "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {
      "max_message_length": 4096, "connect_reply_length": 5,
      "model": { "account": { "user": "admin", "password": "s3cret" },
                 "code_versions": [ { "name": "ORV", "version": "6.0.3" } ],
                 "statuses": { "0x04000008": 1 } },
      "replies": [ { "request": "01 01 00 00 00 00 00 04", "reply": "01 01 00 00 00 00 80 04 04 00 00 00 00 00 00 00", "times": 1 },
                   { "request": "01010000", "fault": "read_error" } ]
    },
    "309DCDE8-CCB1-4062-8F78-600115A34327": { "model": { "fwu": { "layout": 47 } } }
  }
})");
  // The library allocates the claim for every exchange: 4 GiB each on Linux.
  WriteText(
      "profile", "repro-max-message-length-4-gib",
      R"({"clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"max_message_length": 4294967295, "model": {}}}})");
  // A key with a line break split the one-line error.
  WriteText("profile", "repro-line-break-in-a-key",
            "{\"device\": {\"pre\\nsent\": true}, \"clients\": {\"12F80028\\r\\n\": {}}}");
}

// A reply of RCS_GetDataForConnectivityServiceV2 `shortOf` bytes short of its capacity, with
// an authorisation code of one character.
Bytes LongConnectivityReply(uint32_t shortOf) {
  sim::FirmwareModel m = ModelOf(Builtin("default"), sim::ClientKind::kHostInterface);
  m.authCode = "K";
  // Must come before the pointers below are taken: resizing the vector later would move the
  // contracts and leave those pointers dangling.
  if (m.contracts.empty()) m.contracts.resize(1);
  // These point into m, so m must stay in place until the last text is filled. HostAnswer receives
  // a copy, which leaves them valid.
  std::vector<std::string*> texts = {&m.enablerDescription, &m.supportChannelDescription};
  for (sim::ServiceTypeInfo& t : m.serviceTypes) texts.push_back(&t.description);
  for (sim::ContractInfo& c : m.contracts) {
    for (std::string* t :
         {&c.identifier, &c.displayName, &c.phoneNumber, &c.alternateContact, &c.statusReason}) {
      texts.push_back(t);
    }
  }
  // Starting from empty texts gives the shortest reply, from which the loop below can only grow
  // towards the wanted size.
  for (std::string* t : texts) t->clear();
  const uint32_t capacity = CatalogueRow(Row::GetDataForConnectivityServiceV2).capacity;
  Bytes reply = HostAnswer(m, Row::GetDataForConnectivityServiceV2);
  for (std::string* t : texts) {
    // Adds one character at a time and encodes again, since only the encoder knows how a longer
    // text changes the reply's size. A text stops at 256 characters and the next one takes over.
    // Adding shortOf on the left avoids an unsigned subtraction.
    while (reply.size() + shortOf < capacity && t->size() < 256) {
      t->push_back('d');
      reply = HostAnswer(m, Row::GetDataForConnectivityServiceV2);
    }
  }
  // The firmware's texts end short of the record's size; trailing bytes after them are
  // carried and ignored.
  reply.resize(capacity - shortOf, 0);
  // The resize above does not touch the header, so its length field must be set again, without the
  // header's own bytes: a reply of 100 bytes carries 88.
  StoreU32(reply.data() + kLengthOffset, static_cast<uint32_t>(reply.size()) - kHeaderSize);
  return reply;
}

void CaptureSeeds() {
  CaptureInput report;
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    // Rows with bit 1 of the type set are left out of these batches.
    if ((kCatalogue[i].type & 1) != 0) continue;
    // A full batch is written before the next row is added, so no batch exceeds kMaxCommands and
    // the rows left at the end go to seed-queries-last. The file is named after the row just
    // before the current one in the catalogue, which may itself be a row that was left out.
    if (report.commands.size() == CaptureInput::kMaxCommands) {
      Write("capture_replay", "seed-queries-to-" + FileName(kCatalogue[i - 1].name),
            report.Write());
      report.commands.clear();
    }
    report.commands.push_back({static_cast<uint8_t>(i), false, {}});
  }
  Write("capture_replay", "seed-queries-last", report.Write());

  CaptureInput secrets;
  secrets.commands = {
      {static_cast<uint8_t>(RowIndex(Row::GetLocalSystemAccount)), false, {}},
      {static_cast<uint8_t>(RowIndex(Row::GetDataForConnectivityServiceV2)), false, {}},
      {static_cast<uint8_t>(RowIndex(Row::GetDataForConnectivityService)), false, {}}};
  Write("capture_replay", "seed-secrets-masked", secrets.Write());
  // The same three commands again, so that the two seeds differ only in whether secrets are kept.
  secrets.flags = CaptureInput::kKeepSecrets;
  Write("capture_replay", "seed-secrets-kept", secrets.Write());

  CaptureInput faults = secrets;
  // The copy was taken after kKeepSecrets was set, so the flag has to be cleared here.
  faults.flags = 0;
  faults.claim[0] = 2048;
  faults.answers = {{0, {}}, {1, {}}, {3, {}}, {6, {}}, {2, {}}};
  faults.commands.push_back(
      {static_cast<uint8_t>(RowIndex(Row::GetLocalSystemAccount)), false, {}});
  // A command's parameter is given without its header: handle 2, low byte first.
  faults.commands.push_back(
      {static_cast<uint8_t>(RowIndex(Row::GetCertificateHashEntry)), true, {2, 0, 0, 0}});
  Write("capture_replay", "seed-faults-and-a-small-claim", faults.Write());

  const sim::FirmwareModel m = ModelOf(Builtin("default"), sim::ClientKind::kHostInterface);
  CaptureInput raw;
  for (const Row row : {Row::GetLocalSystemAccount, Row::GetDataForConnectivityServiceV2,
                        Row::GetInterfaceVersion}) {
    // With kRaw in the row's place, the bytes are the complete request, header included, unlike a
    // command's parameter.
    raw.commands.push_back({CaptureInput::kRaw, true, Request(CatalogueRow(row), m)});
  }
  Write("capture_replay", "seed-raw-exchanges", raw.Write());

  // Masked as "********", a one-character code grew the reply past the command's capacity:
  // the replay failed with 2068 where the original run gave 0.
  CaptureInput nearCapacity;
  // The long reply is only three bytes below the capacity. Masking turns its one-character code
  // into eight asterisks, seven characters more, which no longer fit.
  nearCapacity.answers = {{0, {}}, {0, LongConnectivityReply(3)}};
  nearCapacity.commands = {
      {static_cast<uint8_t>(RowIndex(Row::GetDataForConnectivityServiceV2)), false, {}}};
  Write("capture_replay", "repro-masked-code-near-capacity", nearCapacity.Write());
}

// Each seed is one text and the kind that says how it is to be read. Valid forms stand beside near
// misses, such as an odd number of digits or a digit outside hexadecimal.
void VeskctlTextSeeds() {
  using K = VeskctlTextInput;
  auto text = [](uint8_t kind, const std::string& name, const std::string& t) {
    K input;
    input.kind = kind;
    input.text = Bytes(t.begin(), t.end());
    Write("veskctl_text", "seed-" + name, input.Write());
  };
  text(K::kHexParameter, "hex-blanks", "04 00 00 67");
  text(K::kHexParameter, "hex-prefix", "0x01000000");
  text(K::kHexParameter, "hex-separators", "aa:BB-cc\tdd");
  text(K::kHexParameter, "hex-odd", "abc");
  text(K::kHexParameter, "hex-bad-digit", "0g");
  text(K::kCode, "code-hex", "0x0400001A");
  // The same code as the line above in decimal: 0x04000000 is 67108864, and 0x1A adds 26.
  text(K::kCode, "code-decimal", "67108890");
  // One more than the largest 32-bit value.
  text(K::kCode, "code-too-large", "0x100000000");
  for (uint32_t i = 0; i < kCatalogueSize; i += 4) {
    // Only the file name is cleaned up; the text keeps the catalogue's spelling, including a
    // trailing blank.
    text(K::kCommandName, "name-" + FileName(kCatalogue[i].name), kCatalogue[i].name);
  }
  text(K::kCommandName, "name-folded", "cfg_getpid");
  text(K::kCommandName, "name-by-code", "0x04000000");
  const sim::FirmwareModel m = ModelOf(Builtin("default"), sim::ClientKind::kHostInterface);
  for (const Row row : {Row::GetLocalSystemAccount, Row::GetInterfaceVersion,
                        Row::GetDataForConnectivityServiceV2, Row::GetCertificateHashEntry}) {
    const CatalogueEntry& e = CatalogueRow(row);
    text(K::kRawRequest, "raw-" + FileName(e.name), sim::FormatHex(Request(e, m), " "));
  }
  text(K::kRawRequest, "raw-firmware-update", "00000000");
  // Depth is the number of leading tabs: Name lies two levels down, Id returns to the contract's
  // level and Tail to the top.
  text(K::kResultText, "result-tree",
       "Status = 0\nContract:\n\tProvider:\n\t\tName = n\n\tId = 5\nTail = t\n");
  // The depth jumps from 0 to 3 with no levels between, and the last line has neither name nor
  // value.
  text(K::kResultText, "result-jumps", "Head:\n\t\t\tdeep = 1\n = \n");
}

// A dictionary entry of bytes, as libFuzzer reads them.
std::string Entry(const Bytes& b) {
  // Every byte is escaped, printable or not, so quotes and backslashes need no case of their own:
  // {1, 1, 0, 0} becomes "\x01\x01\x00\x00".
  std::string s = "\"";
  for (const uint8_t c : b) {
    // Room for the backslash, the x, two digits and the terminating zero; a uint8_t never needs
    // more than two digits.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    s += escaped;
  }
  return s + "\"\n";
}

// The generated dictionaries by file name, each made from the catalogue.
std::vector<std::pair<std::string, std::string>> DictionaryTexts() {
  // Both the writer and the check take their texts from here, so the output must depend on nothing
  // but the catalogue, or the check would fail on files that were just written.
  std::string codes = "# Generated by vesk_fuzz_seeds: every command's request and reply codes.\n";
  for (const CatalogueEntry& e : kCatalogue) {
    Bytes request(4), reply(4);
    StoreU32(request.data(), e.code);
    StoreU32(reply.data(), e.code | kResponseCodeBit);
    codes += Entry(request) + Entry(reply);
  }
  // The four bytes that open a host-interface message, and the number 1 as a little-endian 32-bit
  // value, such as a handle.
  codes += Entry({1, 1, 0, 0}) + Entry({1, 0, 0, 0});
  std::string names = "# Generated by vesk_fuzz_seeds: command names, codes and separators.\n";
  for (const CatalogueEntry& e : kCatalogue) names += "\"" + std::string(e.name) + "\"\n";
  // The backslashes are doubled so that the file holds the escapes \x0A and \x09 as text, which
  // libFuzzer itself turns into a line break and a tab.
  names += "\"0x\"\n\" = \"\n\":\\x0A\"\n\"\\x09\"\n";
  return {{"command_reply.dict", codes},
          {"device_script.dict", codes},
          {"capture_replay.dict", codes},
          {"veskctl_text.dict", names}};
}

void Dictionaries() {
  fs::create_directories(gRoot / "dict");
  for (const auto& [name, text] : DictionaryTexts()) std::ofstream(gRoot / "dict" / name) << text;
}

// Whether the committed dictionaries are the ones the catalogue makes; names each that is not.
bool DictionariesCurrent() {
  bool current = true;
  for (const auto& [name, text] : DictionaryTexts()) {
    // A missing file reads as an empty text, which never equals a generated one, so it is reported
    // as stale too.
    std::ifstream in(gRoot / "dict" / name, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}) != text) {
      std::fprintf(stderr, "%s is stale: run vesk_fuzz_seeds from the repository's root\n",
                   (gRoot / "dict" / name).string().c_str());
      // The loop goes on after a mismatch, so one run names every stale dictionary.
      current = false;
    }
  }
  return current;
}

// Reports whose device repeated itself, as the metrics renderer gets them.
void PrometheusSeeds() {
  using P = PrometheusInput;
  auto bytes = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  // Builds a code-versions section whose Versions node gets one child per pair, in the order given
  // and with duplicates kept, which seed-repeats relies on.
  auto versions = [&](std::vector<std::pair<std::string, std::string>> components) {
    P::Section s;
    s.row = static_cast<uint8_t>(RowIndex(Row::GetCodeVersions));
    s.flags = 8;
    s.name = bytes("CFG_GetCodeVersions");
    P::Node list{bytes("Versions"), {}, {}};
    for (const auto& c : components) list.children.push_back({bytes(c.first), bytes(c.second), {}});
    s.nodes = {
        {bytes("Status"), bytes("0"), {}}, {bytes("BiosVersion"), bytes("VSKB.1"), {}}, list};
    return s;
  };
  // Sections from here differ in the handle alone, so two calls with the same handle give exact
  // duplicates.
  auto entry = [&](uint8_t handle) {
    P::Section s;
    s.row = static_cast<uint8_t>(RowIndex(Row::GetCertificateHashEntry));
    s.flags = 4 | 8;
    s.handle = handle;
    s.name = bytes("CFG_GetCertificateHashEntry");
    return s;
  };
  P::Section state;
  state.row = static_cast<uint8_t>(RowIndex(Row::GetProvisioningState));
  state.name = bytes("CFG_GetProvisioningState");
  state.nodes = {{bytes("ProvisioningState"), bytes("Post"), {}}};
  P::Section missing;
  missing.row = static_cast<uint8_t>(RowIndex(Row::FwuGetVersion));
  missing.flags = 1;
  missing.name = bytes("FWU_GetVersion");

  P report;
  report.flags = 1;
  report.sections = {versions({{"ORV", "6.0.3.1120"}, {"Build", "1120"}}), state, entry(1),
                     entry(2), missing};
  Write("prometheus", "seed-report", report.Write());
  // The sections stay as they were; only the flags tell this seed from seed-report.
  report.flags = 1 | 2;
  Write("prometheus", "seed-fleet-set", report.Write());
  P repeats;
  repeats.flags = 1;
  // Three kinds of repetition: a component listed twice, a handle listed twice, and two names that
  // differ only in a byte that is not valid UTF-8, which become equal if such bytes are replaced
  // by one substitute.
  repeats.sections = {
      versions({{"ORV", "6.0.3.1120"}, {"ORV", "6.0.3.1120"}, {"A\xFF", "1.0"}, {"A\xFE", "1.0"}}),
      entry(1), entry(1)};
  Write("prometheus", "seed-repeats", repeats.Write());
}

}  // namespace
}  // namespace vesk::fuzz

int main(int argc, char** argv) {
  // The option counts only as the first of two arguments. In both accepted forms the folder comes
  // last, which is why it is read from argv[argc - 1].
  const bool check = argc == 3 && std::strcmp(argv[1], "--check-dictionaries") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: %s [--check-dictionaries] FUZZ_FOLDER\n", argv[0]);
    return 2;
  }
  vesk::fuzz::gRoot = argv[argc - 1];
  // Returns before any writer is called. Exit code 1 means a stale dictionary, while 2 is kept for
  // wrong usage.
  if (check) return vesk::fuzz::DictionariesCurrent() ? 0 : 1;
  // The order of these calls is free: each builds its own inputs, writes to its own target's
  // folder and shares only gRoot with the others.
  vesk::fuzz::CommandReplySeeds();
  vesk::fuzz::FwuVersionSeeds();
  vesk::fuzz::DeviceScriptSeeds();
  vesk::fuzz::ProfileSeeds();
  vesk::fuzz::CaptureSeeds();
  vesk::fuzz::VeskctlTextSeeds();
  vesk::fuzz::PrometheusSeeds();
  vesk::fuzz::Dictionaries();
  return 0;
}
