// The base of every command: identity, gating masks, the invoke pipeline, the stored raw
// response and the result tree.
#pragma once

#include <cstdint>
#include <string>

#include "framework/field_string.h"
#include "framework/secure_buffer.h"
#include "protocol/version_mask.h"

namespace vesk {

class VESK;

// The firmware version detection found, one fact: the one-bit mask every command's version
// mask is tested against, and the "major.minor.hotfix" text it was read from. kAnyVersionMask
// and "" while none is known. Written only by version detection (startup).
struct DetectedVersion {
  uint32_t mask = kAnyVersionMask;
  std::string text;
};
extern DetectedVersion detectedVersion;
// What each command's platform mask is tested against; never changes.
extern const uint32_t hostPlatformMask;

class VESKCommand {
 public:
  // name must outlive the command, as the catalogue's texts do.
  VESKCommand(VESK* transport, const char* name, uint32_t commandCode, uint32_t versionMask,
              uint32_t platformMask, uint32_t commandType);
  virtual ~VESKCommand();
  VESKCommand(const VESKCommand&) = delete;
  VESKCommand& operator=(const VESKCommand&) = delete;

  // Replaces the transport (not owned). Always 0.
  virtual uint32_t SetTransport(VESK* transport);
  // Builds the request and runs it through Run. A command that takes a parameter returns 36
  // for a present parameter of the wrong size, before anything is sent.
  virtual uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) = 0;
  // Zeroes size bytes, then copies min(size, stored length) bytes of the stored response.
  virtual void GetResponseBuffer(uint8_t* buffer, uint32_t size);
  // The rendered result tree.
  virtual std::string GetResponseText();
  // The same text written into buffer and the rest of its size bytes zeroed, when the text
  // and its terminator fit; false, with the buffer untouched, when they do not.
  bool WriteResponseText(char* buffer, uint32_t size) const;
  virtual std::string GetName();
  virtual uint32_t GetCommandType();
  virtual uint32_t GetCommandCode();
  // One exchange: 0, 2 without transport, 2068 when the write is incomplete, the read fails
  // or the reply exceeds capacity (the response buffer is then not written). Whether a
  // failure closes the connection is the transport's to say (transport.h).
  virtual uint32_t Transact(const uint8_t* request, uint32_t requestLength, uint8_t* response,
                            uint32_t capacity, uint32_t* received);
  // 16 without transport, 2066 when the masks exclude this firmware or platform, else 0.
  virtual uint32_t CheckSupported();
  // The invoke pipeline: reconnect once, gate, exchange, check, store, format. Every failure
  // before the store keeps the previous response and result tree. A response buffer from
  // ReplyBuffer is taken over as the stored response; any other is copied.
  virtual uint32_t Run(const uint8_t* request, uint32_t requestLength, uint8_t* response,
                       uint32_t capacity);
  // Fills the result tree from the stored response; 0 on success.
  virtual uint32_t FormatResponse() = 0;
  // Appends a "Status" node and returns status unchanged.
  virtual uint32_t SetStatus(uint32_t status);
  // 0 to accept the reply; may rewrite it in place and change *received.
  virtual uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) = 0;
  // Drops the stored response and the result tree's children.
  virtual void Clear();
  virtual bool HasResponse();
  virtual bool HasTransport();

  uint32_t GetResponseLength() const { return rawResponseLength; }
  const FieldString& GetResult() const { return result; }
  uint32_t GetVersionMask() const { return versionMask; }
  uint32_t GetPlatformMask() const { return platformMask; }

 protected:
  // The stored response (valid for rawResponseLength bytes), or null.
  const uint8_t* StoredResponse() const {
    return rawResponse.empty() ? nullptr : rawResponse.data();
  }
  // For formatters that must patch the stored copy in place.
  uint8_t* MutableStoredResponse() { return rawResponse.empty() ? nullptr : rawResponse.data(); }
  // The response buffer Execute hands to Run: capacity bytes, all zero, kept from call to
  // call. Null when the memory cannot be had.
  uint8_t* ReplyBuffer(uint32_t capacity);

  VESK* transport;
  // The catalogue's text, which lives as long as the process: a command copies no name.
  const char* name;
  uint32_t commandType;
  uint32_t commandCode;
  SecureBuffer rawResponse;
  uint32_t rawResponseLength = 0;
  FieldString result;
  uint32_t versionMask;
  uint32_t platformMask;

 private:
  // Run stores an accepted reply by taking this buffer for rawResponse; the response it
  // replaces, wiped, is the next call's reply buffer. A refused reply is wiped from it.
  SecureBuffer replyBuffer_;
};

}  // namespace vesk
