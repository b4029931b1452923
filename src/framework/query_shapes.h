// The two shapes shared by the plain setting queries: the request is the header alone, and
// the reply either has one fixed size or ends in a length-prefixed text.
#pragma once

#include <cstdint>
#include <string>

#include "framework/orvhi_command.h"
#include "framework/value_text.h"
#include "protocol/status.h"
#include "protocol/wire.h"

namespace vesk {

// The reply is exactly the capacity long, whatever its status.
class FixedSizeQuery : public ORVHICommand {
 public:
  using ORVHICommand::ORVHICommand;

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }
  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    return CheckFixedSize(response, capacity, received);
  }
};

// The reply ends in a text whose 16-bit length stands at lengthOffset; the text follows it
// and closes the reply, so the capacity is lengthOffset + 2 + 256.
class PrefixedTextQuery : public ORVHICommand {
 public:
  PrefixedTextQuery(VESK* transport, Row row, uint32_t lengthOffset)
      : ORVHICommand(transport, row), lengthOffset_(lengthOffset) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }
  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    return CheckVariableSize(response, capacity, received,
                             {lengthOffset_, 2, kMaxTextLength, 1, kStatusMalformed});
  }

 protected:
  // The stored text, cut at its first zero byte; never more than the stored reply holds.
  std::string StoredText() const {
    WireReader r = Stored();
    uint32_t n = r.U16(lengthOffset_);
    if (n > kMaxTextLength) n = kMaxTextLength;
    const uint8_t* text = r.Span(lengthOffset_ + 2, n);
    return text != nullptr ? PrefixedText(text, n) : std::string();
  }

 private:
  uint32_t lengthOffset_;
};

// A fixed-size text field of the stored reply, up to its first zero byte.
inline std::string StoredFieldText(WireReader& r, uint32_t offset, uint32_t size) {
  const uint8_t* field = r.Span(offset, size);
  return field != nullptr ? FixedFieldText(field, size) : std::string();
}

// names[value - first] for a value in [first, first + N), else the undefined-value text of
// the value itself: for enumerations whose first name is not at 0.
template <uint32_t N>
std::string EnumTextFrom(uint32_t value, uint32_t first, const char* const (&names)[N]) {
  return value >= first && value - first < N ? std::string(names[value - first])
                                             : UndefinedValueText(value);
}

}  // namespace vesk
