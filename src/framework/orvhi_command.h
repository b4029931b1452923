// The host-interface (XOLT) framing shared by twenty-nine commands: the 12-byte header of
// every message, the status word after it, the two response-size rules and the status rule.
#pragma once

#include <cstdint>

#include "framework/stored_fields.h"
#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"

namespace vesk {

// A variable tail: a count field and up to maxCount elements of elementSize bytes each.
struct TailRule {
  uint32_t countOffset;
  uint32_t countWidth;  // 2 or 4
  uint32_t maxCount;
  uint32_t elementSize;
  // What a count above maxCount gives; for most commands the size equation refuses it.
  uint32_t overCountStatus;
};

class ORVHICommand : public VESKCommand {
 public:
  ORVHICommand(VESK* transport, Row row);

  // The version bytes of the stored response's header; 2 when none is stored.
  virtual uint32_t GetResponseVersion(uint8_t* major, uint8_t* minor);
  // 30 unless the byte count matches the header's length, the code is expectedCode and the
  // reserved word is 0. Sets *received to the header's length + 12. response must hold at
  // least capacity bytes, capacity >= 12.
  virtual uint32_t CheckResponseHeader(uint32_t expectedCode, const uint8_t* response,
                                       uint32_t capacity, uint32_t* received);

 protected:
  const CatalogueEntry& entry() const { return entry_; }
  uint32_t ResponseCode() const { return commandCode | kResponseCodeBit; }

  // Sends the header and requestLength - 12 body bytes (none for most commands) and runs the
  // pipeline with a response buffer of the command's capacity.
  uint32_t RunRequest(const uint8_t* body);
  // Header check, then rule F: exactly capacity bytes, whatever the status.
  uint32_t CheckFixedSize(const uint8_t* response, uint32_t capacity, uint32_t* received);
  // Header check, then rule V: at most capacity bytes; an error status is accepted as it is;
  // otherwise exactly the announced tail.
  uint32_t CheckVariableSize(const uint8_t* response, uint32_t capacity, uint32_t* received,
                             const TailRule& rule);
  // The status rule: adds the "Status" node and returns the firmware's status; the
  // command's own nodes follow only for 0.
  uint32_t FormatStatus();
  // The stored response's fields, bounds-checked.
  StoredFields Stored() const { return StoredFields(StoredResponse(), rawResponseLength); }
  // Execute for a command whose body is one optional parameter of bodySize bytes: a
  // parameter of another size is 36, with nothing sent; none sends body as the command
  // filled it. The plain Invoke export passes no parameter, and every query must run
  // through it too (a report runs them all so), so each such command has a body it sends
  // by default: handle 0, value 0, the state identifier ending in 1.
  uint32_t RunWithParameter(const uint8_t* parameter, uint32_t parameterSize, uint8_t* body,
                            uint32_t bodySize);

 private:
  ORVHICommand(VESK* transport, const CatalogueEntry& entry);

  const CatalogueEntry& entry_;
};

}  // namespace vesk
