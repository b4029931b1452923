#include "secrets.h"

#include <cstring>

#include "catalogue.h"
#include "wire.h"

namespace veskctl {

using vesk::CatalogueRow;
using vesk::LoadU16;
using vesk::LoadU32;
using vesk::Row;
using vesk::WireReader;

namespace {

constexpr uint32_t kResponseBit = 0x00800000;
constexpr uint32_t kLengthOffset = 8;
constexpr uint32_t kCodeOffset = 4;
constexpr uint32_t kStatusOffset = 12;
constexpr uint32_t kHeaderSize = 12;

// The account reply: a 33-byte, zero-terminated password field.
constexpr uint32_t kPasswordOffset = 49;
constexpr uint32_t kPasswordSize = 33;

// The connectivity record: the authorisation code's text slot (u16 length, 256 characters).
constexpr uint32_t kAuthSlotOffset = 1358;
constexpr uint32_t kSlotCharacters = vesk::kMaxTextLength;
// On the wire the variable part starts after the header, the status and the 16-byte enabler.
constexpr uint32_t kWireVariableStart = 32;
constexpr uint32_t kIdentifierSize = 16;

uint32_t Code(Row row) {
  return CatalogueRow(row).code;
}

bool IsConnectivityData(uint32_t code) {
  return code == Code(Row::GetDataForConnectivityService) ||
         code == Code(Row::GetDataForConnectivityServiceV2);
}

std::string TextUpToNul(const uint8_t* p, uint32_t size) {
  const void* nul = std::memchr(p, 0, size);
  const uint32_t n = nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p) : size;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Walks a connectivity reply in wire order up to its authorisation code. False when the data
// runs out first; the library cannot reach the code either then.
bool FindWireAuthCode(const uint8_t* reply, uint32_t size, uint32_t* offset) {
  uint32_t cursor = kWireVariableStart;
  auto has = [&](uint32_t count) { return cursor <= size && count <= size - cursor; };
  auto skipText = [&] {
    if (!has(2)) return false;
    const uint32_t length = LoadU16(reply + cursor);
    cursor += 2;
    if (!has(length)) return false;
    cursor += length;
    return true;
  };
  auto skipFixed = [&](uint32_t count) {
    if (!has(count)) return false;
    cursor += count;
    return true;
  };
  if (!skipText() || !skipFixed(4) || !skipText() || !has(4)) return false;
  uint32_t types = LoadU32(reply + cursor);
  cursor += 4;
  // Each entry takes at least six bytes, so a lying count ends with the data.
  while (types-- > 0) {
    if (!skipFixed(4) || !skipText()) return false;
  }
  if (!skipFixed(kIdentifierSize) || !has(2)) return false;
  *offset = cursor;
  return true;
}

bool MaskAuthCode(Bytes* reply) {
  uint32_t at = 0;
  if (!FindWireAuthCode(reply->data(), static_cast<uint32_t>(reply->size()), &at)) return false;
  const uint32_t size = static_cast<uint32_t>(reply->size());
  const uint32_t length = LoadU16(reply->data() + at);
  const uint32_t textStart = at + 2;
  const bool whole = length <= size - textStart;
  const uint32_t textEnd = whole ? textStart + length : size;
  if (TextUpToNul(reply->data() + textStart, textEnd - textStart).empty()) return false;

  if (!whole || length > kSlotCharacters) {
    // The library refuses such a reply; starring the characters in place keeps the replay
    // refused for the same reason.
    std::memset(reply->data() + textStart, '*', textEnd - textStart);
    return true;
  }
  Bytes masked(reply->begin(), reply->begin() + at);
  const uint32_t maskLength = static_cast<uint32_t>(std::strlen(kMaskedSecretText));
  masked.push_back(static_cast<uint8_t>(maskLength));
  masked.push_back(0);
  masked.insert(masked.end(), kMaskedSecretText, kMaskedSecretText + maskLength);
  masked.insert(masked.end(), reply->begin() + textEnd, reply->end());
  // The header announced the old body; it announces the new one, in the same 32-bit terms.
  const uint32_t oldLength = LoadU32(masked.data() + kLengthOffset);
  const uint32_t newLength =
      oldLength + static_cast<uint32_t>(masked.size()) - static_cast<uint32_t>(reply->size());
  vesk::StoreU32(masked.data() + kLengthOffset, newLength);
  *reply = std::move(masked);
  return true;
}

bool MaskPassword(Bytes* reply) {
  if (reply->size() < kPasswordOffset + kPasswordSize) return false;
  uint8_t* field = reply->data() + kPasswordOffset;
  if (field[0] == 0) return false;
  // An unterminated field is refused by the library: starred whole it stays unterminated,
  // so that the replay refuses it too.
  if (std::memchr(field, 0, kPasswordSize) == nullptr) {
    std::memset(field, '*', kPasswordSize);
    return true;
  }
  std::memset(field, 0, kPasswordSize);
  std::memcpy(field, kMaskedSecretText, std::strlen(kMaskedSecretText));
  return true;
}

}  // namespace

const char* SecretLeafName(uint32_t code) {
  if (code == Code(Row::GetLocalSystemAccount)) return "Password";
  if (IsConnectivityData(code)) return "AuthCodeIB";
  return nullptr;
}

bool RevealSecret(uint32_t code, const uint8_t* raw, uint32_t size, std::string* secret) {
  WireReader r(raw, size);
  if (r.U32(kStatusOffset) != 0 || !r.ok()) return false;
  if (code == Code(Row::GetLocalSystemAccount)) {
    const uint8_t* field = r.Span(kPasswordOffset, kPasswordSize);
    if (field == nullptr) return false;
    *secret = TextUpToNul(field, kPasswordSize);
    return true;
  }
  if (IsConnectivityData(code)) {
    const uint8_t* characters = r.Span(kAuthSlotOffset + 2, kSlotCharacters);
    if (characters == nullptr) return false;
    *secret = TextUpToNul(characters, kSlotCharacters);
    return true;
  }
  return false;
}

bool MaskSecretInReply(Bytes* reply) {
  if (reply->size() < kHeaderSize) return false;
  const uint32_t code = LoadU32(reply->data() + kCodeOffset);
  if (code == (Code(Row::GetLocalSystemAccount) | kResponseBit)) return MaskPassword(reply);
  if (IsConnectivityData(code & ~kResponseBit) && (code & kResponseBit) != 0) {
    return MaskAuthCode(reply);
  }
  return false;
}

std::vector<SecretSpan> SecretSpansInReply(const uint8_t* reply, uint32_t size) {
  if (size < kHeaderSize) return {};
  const uint32_t code = LoadU32(reply + kCodeOffset);
  if ((code & kResponseBit) == 0) return {};
  const uint32_t request = code & ~kResponseBit;
  if (request == Code(Row::GetLocalSystemAccount)) {
    if (size <= kPasswordOffset || reply[kPasswordOffset] == 0) return {};
    const uint32_t end =
        size < kPasswordOffset + kPasswordSize ? size : kPasswordOffset + kPasswordSize;
    return {{kPasswordOffset, end - kPasswordOffset, "the account password"}};
  }
  if (!IsConnectivityData(request)) return {};
  uint32_t at = 0;
  if (!FindWireAuthCode(reply, size, &at)) return {};
  const uint32_t textStart = at + 2;
  const uint32_t length = LoadU16(reply + at);
  const uint32_t end = length <= size - textStart ? textStart + length : size;
  if (end == textStart) return {};
  return {{textStart, end - textStart, "the authorisation code"}};
}

}  // namespace veskctl
