#include "tools/veskctl/secrets.h"

#include <cstring>
#include <utility>

#include "commands/reply_layouts.h"
#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"

namespace veskctl {

using vesk::CatalogueRow;
using vesk::LoadU16;
using vesk::LoadU32;
using vesk::Row;
using vesk::WireCursor;
using vesk::WireReader;
namespace account = vesk::layout::account;
namespace connectivity = vesk::layout::connectivity;

namespace {

constexpr uint32_t kSlotCharacters = vesk::kMaxTextLength;

uint32_t Code(Row row) {
  return CatalogueRow(row).code;
}

bool IsConnectivityData(uint32_t code) {
  return code == Code(Row::GetDataForConnectivityService) ||
         code == Code(Row::GetDataForConnectivityServiceV2);
}

// Walks a connectivity reply in wire order up to its authorisation code: the offset of the
// code's length field. Counts and lengths the library would refuse are walked all the same,
// so that a secret in a refused reply is masked too. False when the data runs out first;
// the library cannot reach the code either then.
bool FindWireAuthCode(const uint8_t* reply, uint32_t size, uint32_t* offset) {
  WireCursor c(reply, size);
  const auto skipText = [&c] { return c.Skip(c.U16()); };
  c.Skip(connectivity::kHeadSize);
  skipText();
  c.Skip(connectivity::kSupportChannelIdentifierSize);
  skipText();
  // Each entry takes six bytes at least, so a lying count ends with the data.
  for (uint32_t types = c.U32(); types != 0 && c.ok(); --types) {
    c.Skip(connectivity::kServiceTypeIdentifierSize);
    skipText();
  }
  c.Skip(connectivity::kIdentifierSize);
  if (!c.ok() || c.remaining() < 2) return false;
  *offset = c.offset();
  return true;
}

// Stars the code's characters in place, as far as they arrived: the reply keeps its length,
// so that a replay meets the same capacity and the same checks, and its zero bytes, so that
// it shows the same text (empty or masked) as the original run.
bool MaskAuthCode(Bytes* reply) {
  uint32_t at = 0;
  if (!FindWireAuthCode(reply->data(), static_cast<uint32_t>(reply->size()), &at)) return false;
  const uint32_t size = static_cast<uint32_t>(reply->size());
  const uint32_t length = LoadU16(reply->data() + at);
  const uint32_t textStart = at + 2;
  const uint32_t textEnd = length <= size - textStart ? textStart + length : size;
  bool starred = false;
  for (uint32_t i = textStart; i < textEnd; ++i) {
    uint8_t& c = (*reply)[i];
    if (c == 0) continue;
    c = '*';
    starred = true;
  }
  return starred;
}

bool MaskPassword(Bytes* reply) {
  if (reply->size() <= account::kPasswordOffset) return false;
  uint8_t* field = reply->data() + account::kPasswordOffset;
  if (field[0] == 0) return false;
  const size_t arrived = reply->size() - account::kPasswordOffset;
  if (arrived < account::kFieldSize) {
    // A cut reply is refused, but what arrived of the password is still the password.
    for (size_t i = 0; i < arrived && field[i] != 0; ++i) field[i] = '*';
    return true;
  }
  // An unterminated field is refused by the library: starred whole it stays unterminated,
  // so that the replay refuses it too.
  if (std::memchr(field, 0, account::kFieldSize) == nullptr) {
    std::memset(field, '*', account::kFieldSize);
    return true;
  }
  std::memset(field, 0, account::kFieldSize);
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
  if (r.U32(vesk::kStatusOffset) != 0 || !r.ok()) return false;
  if (code == Code(Row::GetLocalSystemAccount)) {
    const uint8_t* field = r.Span(account::kPasswordOffset, account::kFieldSize);
    if (field == nullptr) return false;
    *secret = vesk::FixedFieldText(field, account::kFieldSize);
    return true;
  }
  if (IsConnectivityData(code)) {
    const uint8_t* characters = r.Span(connectivity::kAuthCode + 2, kSlotCharacters);
    if (characters == nullptr) return false;
    *secret = vesk::FixedFieldText(characters, kSlotCharacters);
    return true;
  }
  return false;
}

bool RevealSecretInResult(uint32_t code, const uint8_t* raw, uint32_t size,
                          std::vector<ResultNode>* result) {
  const char* leafName = SecretLeafName(code);
  if (leafName == nullptr) return false;
  ResultNode* leaf = FindTopLevelLeaf(*result, leafName);
  if (leaf == nullptr || leaf->value != kMaskedSecretText) return false;
  std::string secret;
  if (!RevealSecret(code, raw, size, &secret)) return false;
  leaf->value = std::move(secret);
  return true;
}

bool MaskSecretInReply(Bytes* reply) {
  if (reply->size() < vesk::kHeaderSize) return false;
  const uint32_t code = LoadU32(reply->data() + vesk::kCodeOffset);
  if ((code & vesk::kResponseCodeBit) == 0) return false;
  const uint32_t request = code & ~vesk::kResponseCodeBit;
  if (request == Code(Row::GetLocalSystemAccount)) return MaskPassword(reply);
  if (IsConnectivityData(request)) return MaskAuthCode(reply);
  return false;
}

std::vector<SecretSpan> SecretSpansInReply(const uint8_t* reply, uint32_t size) {
  if (size < vesk::kHeaderSize) return {};
  const uint32_t code = LoadU32(reply + vesk::kCodeOffset);
  if ((code & vesk::kResponseCodeBit) == 0) return {};
  const uint32_t request = code & ~vesk::kResponseCodeBit;
  if (request == Code(Row::GetLocalSystemAccount)) {
    constexpr uint32_t kStart = account::kPasswordOffset;
    if (size <= kStart || reply[kStart] == 0) return {};
    const uint32_t end = size < kStart + account::kFieldSize ? size : kStart + account::kFieldSize;
    return {{kStart, end - kStart, "the account password"}};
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
