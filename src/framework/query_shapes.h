// The shapes most commands take: the request is the header alone (a command with a parameter
// writes its own Execute), and the reply either has one fixed size or ends in a variable
// tail, often a length-prefixed text.
#pragma once

#include <cstdint>
#include <string>

#include "framework/orvhi_command.h"
#include "framework/value_text.h"
#include "protocol/status.h"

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

// A fixed-size reply that carries the firmware's status and nothing else.
class StatusOnlyCommand : public FixedSizeQuery {
 public:
  using FixedSizeQuery::FixedSizeQuery;

  uint32_t FormatResponse() override {
    FormatStatus();
    return kStatusSuccess;
  }
};

// The reply ends in the tail that the rule describes.
class TailQuery : public ORVHICommand {
 public:
  TailQuery(VESK* transport, Row row, const TailRule& rule)
      : ORVHICommand(transport, row), rule_(rule) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }
  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    return CheckVariableSize(response, capacity, received, rule_);
  }

 private:
  TailRule rule_;
};

// The reply ends in a text whose 16-bit length stands at lengthOffset; the text follows it
// and closes the reply, so the capacity is lengthOffset + 2 + 256.
class PrefixedTextQuery : public TailQuery {
 public:
  PrefixedTextQuery(VESK* transport, Row row, uint32_t lengthOffset)
      : TailQuery(transport, row, {lengthOffset, 2, kMaxTextLength, 1, kStatusMalformed}),
        lengthOffset_(lengthOffset) {}

 protected:
  // The text that closes the stored reply, appended to out.
  void AppendStoredText(TextBuffer& out) const { Stored().PrefixedText(out, lengthOffset_); }

 private:
  uint32_t lengthOffset_;
};

// Appends names[value - first] for a value in [first, first + N), else the undefined-value
// text of the value itself: for enumerations whose first name is not at 0.
template <uint32_t N>
void AppendEnumFrom(TextBuffer& out, uint32_t value, uint32_t first,
                    const char* const (&names)[N]) {
  if (value >= first && value - first < N) {
    out.append(names[value - first]);
  } else {
    AppendUndefinedValue(out, value);
  }
}

}  // namespace vesk
