// Reads a stored response's fields as the result texts show them. Each read takes the bytes
// it needs as one span: a field that does not lie wholly inside the stored bytes reads as 0
// or as an empty text and marks the reader failed, so a formatter checks ok() once.
#pragma once

#include <cstdint>

#include "framework/value_text.h"
#include "protocol/wire.h"

namespace vesk {

class StoredFields {
 public:
  StoredFields(const uint8_t* data, uint32_t size) : r_(data, size) {}

  uint8_t U8(uint32_t offset) { return r_.U8(offset); }
  uint16_t U16(uint32_t offset) { return r_.U16(offset); }
  uint32_t U32(uint32_t offset) { return r_.U32(offset); }
  // The bytes [offset, offset + count), or null.
  const uint8_t* Span(uint32_t offset, uint32_t count) { return r_.Span(offset, count); }

  // Each text below is appended to out, the value of a leaf written in place
  // (FieldString::AddLeaf); a field outside the stored bytes appends nothing.
  //
  // The 32-bit number at offset, in decimal.
  void Number(TextBuffer& out, uint32_t offset) { AppendUInt(out, U32(offset)); }
  // A fixed-size text field: its bytes up to the first zero byte.
  void Text(TextBuffer& out, uint32_t offset, uint32_t size) {
    const uint8_t* field = Span(offset, size);
    if (field != nullptr) AppendFixedFieldText(out, field, size);
  }
  // A length-prefixed text: the 16-bit length at lengthOffset and the characters after it;
  // never more than 256 of them, cut at the first zero byte.
  void PrefixedText(TextBuffer& out, uint32_t lengthOffset) {
    uint32_t n = U16(lengthOffset);
    if (n > kMaxTextLength) n = kMaxTextLength;
    const uint8_t* text = Span(lengthOffset + 2, n);
    if (text != nullptr) AppendPrefixedText(out, text, n);
  }
  // count bytes as "aa bb ...".
  void Hex(TextBuffer& out, uint32_t offset, uint32_t count) {
    const uint8_t* bytes = Span(offset, count);
    if (bytes != nullptr) AppendHex(out, bytes, count);
  }
  // 16 bytes as a GUID text, in memory order.
  void Guid(TextBuffer& out, uint32_t offset) {
    const uint8_t* bytes = Span(offset, 16);
    if (bytes != nullptr) AppendGuid(out, bytes);
  }

  bool ok() const { return r_.ok(); }

 private:
  WireReader r_;
};

}  // namespace vesk
