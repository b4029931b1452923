// Where replies keep what more than the command that decodes them needs: the secrets, which
// veskctl reveals from a stored record and masks in a captured wire reply, and the list of
// hash handles, whose entries veskctl's report runs one by one.
#pragma once

#include <cstdint>

#include "framework/value_text.h"

namespace vesk::layout {

// CFG_GetLocalSystemAccount: after the status, two zero-terminated texts of 33 bytes each.
namespace account {
constexpr uint32_t kUserOffset = 16;
constexpr uint32_t kPasswordOffset = 49;
constexpr uint32_t kFieldSize = 33;
}  // namespace account

// CFG_EnumerateHashHandles: after the status, a 32-bit count and up to 32 handles of 32 bits.
namespace hash_handles {
constexpr uint32_t kCountOffset = 16;
constexpr uint32_t kHandlesOffset = 20;
constexpr uint32_t kMaxHandles = 32;
}  // namespace hash_handles

// RCS_GetDataForConnectivityService and its V2: on the wire, the header, the status and the
// enabler's identifier, then texts (a 16-bit length and the characters) and lists (a 32-bit
// count and the entries) in a row. A reply with status 0 is unpacked into a record of fixed
// offsets, whose texts sit in slots of a 16-bit length and 256 characters.
namespace connectivity {
constexpr uint32_t kIdentifierSize = 16;
constexpr uint32_t kSlotSize = 2 + kMaxTextLength;
constexpr uint32_t kEnablerIdentifier = 16;
// Where the wire form's variable part, and the record's first slot, begin.
constexpr uint32_t kHeadSize = kEnablerIdentifier + kIdentifierSize;
// Between the head and the authorisation code, on the wire: the enabler's description, the
// support channel's 4-byte identifier and description, the service types (each a 4-byte
// identifier and a description) and the host's identifier.
constexpr uint32_t kServiceTypeIdentifierSize = 4;
constexpr uint32_t kSupportChannelIdentifierSize = 4;
// The authorisation code's slot in the record.
constexpr uint32_t kAuthCode = 1358;
}  // namespace connectivity

}  // namespace vesk::layout
