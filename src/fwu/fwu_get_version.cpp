#include <cstring>
#include <new>

#include "framework/value_text.h"
#include "fwu/fwu_commands.h"
#include "protocol/status.h"
#include "protocol/wire.h"

namespace vesk {
namespace {

// Where each field of a shorter reply layout goes in the version record.
struct FieldMove {
  uint32_t from;
  uint32_t to;
  uint32_t width;
};

// The 48-byte layout lacks the NBX version.
const FieldMove k48ByteLayout[] = {
    {4, 4, 4},   {8, 8, 4},   {12, 12, 4}, {16, 20, 4}, {20, 24, 4},
    {24, 28, 4}, {28, 32, 8}, {36, 40, 8}, {44, 48, 2}, {46, 50, 2},
};
// The 47-byte layout has a one-byte leading value, no hardware SKU, and the last update
// result after the versions; its last two bytes carry nothing.
const FieldMove k47ByteLayout[] = {
    {1, 4, 4},   {5, 8, 4},   {9, 12, 4},  {13, 16, 4}, {17, 20, 4},
    {21, 32, 8}, {29, 40, 8}, {37, 48, 2}, {39, 24, 4}, {43, 50, 2},
};

// Four 16-bit numbers, dotted.
void AppendVersion(TextBuffer& out, WireReader& r, uint32_t offset) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (i != 0) out.push_back('.');
    AppendUInt(out, r.U16(offset + 2 * i));
  }
}

}  // namespace

// The mask drops the top three bits and the OR sets bit 28, so 0xF0000005 becomes 0x10000005 and
// code 0 becomes 0x10000000.
FWUCommand::FWUCommand(VESK* t, const char* commandName, uint32_t code, uint32_t version,
                       uint32_t platform, uint32_t type)
    : VESKCommand(t, commandName, (code & 0x1FFFFFFFu) | 0x10000000u, version, platform, type) {}

FwuGetVersion::FwuGetVersion(VESK* t) : FwuGetVersion(t, CatalogueRow(Row::FwuGetVersion)) {}

FwuGetVersion::FwuGetVersion(VESK* t, const CatalogueEntry& row)
    : FWUCommand(t, row.name, 0, row.versionMask, row.platformMask, row.type) {}

uint32_t FwuGetVersion::Execute(const uint8_t*, uint32_t) {
  const CatalogueEntry& row = CatalogueRow(Row::FwuGetVersion);
  // The row's request length must not exceed these four bytes.
  uint8_t request[4] = {};
  StoreU32(request, 0);
  uint8_t* response = ReplyBuffer(row.capacity);
  if (response == nullptr) return kStatusFailure;
  return Run(request, row.requestLength, response, row.capacity);
}

// Every layout becomes the 52-byte record before it is stored, so that the stored response
// (what GetResponseBuffer hands out), the formatter and version detection each know one
// layout, whichever generation of firmware answered.
uint32_t FwuGetVersion::CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) {
  if (*received > capacity || capacity < kRecordSize) return kStatusFailure;
  WireReader r(response, *received);
  bool leadingIsOne = false;
  const FieldMove* moves = nullptr;
  uint32_t moveCount = 0;
  switch (*received) {
    case 52:
      leadingIsOne = r.U32(0) == 1;
      break;
    case 48:
      leadingIsOne = r.U32(0) == 1;
      moves = k48ByteLayout;
      moveCount = sizeof(k48ByteLayout) / sizeof(k48ByteLayout[0]);
      break;
    case 47:
      leadingIsOne = r.U8(0) == 1;
      moves = k47ByteLayout;
      moveCount = sizeof(k47ByteLayout) / sizeof(k47ByteLayout[0]);
      break;
    default:
      return kStatusFailure;
  }
  if (!leadingIsOne) return kStatusFailure;
  uint8_t record[kRecordSize] = {};
  const bool whole = NormaliseReply(response, record, kRecordSize, [&](uint8_t* out) {
    // A record reply is kept whole; a shorter layout keeps its first four bytes.
    std::memcpy(out, response, moves == nullptr ? kRecordSize : 4);
    for (uint32_t i = 0; i < moveCount; ++i) {
      const uint8_t* field = r.Span(moves[i].from, moves[i].width);
      if (field == nullptr) return false;
      std::memcpy(out + moves[i].to, field, moves[i].width);
    }
    return true;
  });
  if (!whole) return kStatusFailure;
  *received = kRecordSize;
  return kStatusSuccess;
}

uint32_t FwuGetVersion::FormatResponse() {
  WireReader r(StoredResponse(), rawResponseLength);
  // A failure status in the reply leaves the result without leaves but still returns success:
  // SetStatus has been given the status, and the formatting itself did not fail.
  if (SetStatus(r.U32(4)) != kStatusSuccess) return kStatusSuccess;
  AppendUInt(result.AddLeaf("Sku"), r.U32(8));
  AppendUInt(result.AddLeaf("SBXVer"), r.U32(12));
  AppendUInt(result.AddLeaf("NBXVer"), r.U32(16));
  AppendUInt(result.AddLeaf("Vendor"), r.U32(20));
  AppendUInt(result.AddLeaf("LastFwUpdateStatus"), r.U32(24));
  AppendUInt(result.AddLeaf("HwSku"), r.U32(28));
  AppendVersion(result.AddLeaf("CodeVersion"), r, 32);
  AppendVersion(result.AddLeaf("FWVersion"), r, 40);
  AppendUInt(result.AddLeaf("EnabledUpdateInterfaces"), r.U16(48));
  return r.ok() ? kStatusSuccess : kStatusFailure;
}

// The caller takes over both the array and the command; *count becomes 1 only once both exist.
VESKCommand** CreateFirmwareUpdateCommands(VESK* client, uint32_t* count) {
  *count = 0;
  VESKCommand** list = new (std::nothrow) VESKCommand*[1];
  if (list == nullptr) return nullptr;
  try {
    list[0] = new (std::nothrow) FwuGetVersion(client);
  } catch (...) {
    list[0] = nullptr;  // as host_commands.cpp: a constructor that throws makes no command
  }
  if (list[0] == nullptr) {
    delete[] list;
    return nullptr;
  }
  *count = 1;
  return list;
}

}  // namespace vesk
