// The transport seam: a transport whose replies a test queues by hand, the commands on it,
// and replies built field by field. The transport records every request and counts Init and
// Deinit calls; the connection's state is the base's, as for the device client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "transport/transport.h"

namespace vesk::test {

using Bytes = std::vector<uint8_t>;

class ScriptedTransport : public VESK {
 public:
  // One queued read: either a reply, or a bare result (0, -1 or a count larger than the
  // buffer, to play a misbehaving driver).
  struct QueuedRead {
    Bytes reply;
    bool useResult = false;
    int32_t result = 0;
  };

  // Connected from the start, with this maximum message length.
  explicit ScriptedTransport(uint32_t maxMessageLength = 4096);

  void QueueReply(Bytes reply) { reads_.push_back(QueuedRead{std::move(reply)}); }
  void QueueReadResult(int32_t result) { reads_.push_back(QueuedRead{{}, true, result}); }
  // Results of the next SendMessage calls; without one, the whole message is "written". A
  // refused -1 is a write that never started.
  void QueueSendResult(int32_t result, bool refused = false) {
    sends_.push_back(Send{result, refused});
  }

  void FailInit(bool fail) { failInit_ = fail; }

  const std::vector<Bytes>& requests() const { return requests_; }
  int initCalls() const { return initCalls_; }
  int deinitCalls() const { return deinitCalls_; }
  uint32_t lastReceiveTimeout() const { return lastReceiveTimeout_; }
  uint32_t lastSendTimeout() const { return lastSendTimeout_; }
  size_t pendingReads() const { return reads_.size(); }

 protected:
  bool Connect(uint32_t* maxLength) override;
  void Disconnect() override;
  int32_t Write(const uint8_t* buffer, uint32_t length, uint32_t timeout, bool* refused) override;
  int32_t Read(uint8_t* buffer, uint32_t capacity, uint32_t timeout) override;

 private:
  struct Send {
    int32_t result;
    bool refused;
  };

  uint32_t limit_;
  bool failInit_ = false;
  int initCalls_ = 0;
  int deinitCalls_ = 0;
  uint32_t lastReceiveTimeout_ = 0;
  uint32_t lastSendTimeout_ = 0;
  std::deque<QueuedRead> reads_;
  std::deque<Send> sends_;
  std::vector<Bytes> requests_;
};

// Builds host-interface messages for tests: header, status and body fields at absolute
// offsets.
class ReplyBuilder {
 public:
  // A reply of total bytes with the response code of request code, length total - 12 and
  // the given status.
  ReplyBuilder(uint32_t requestCode, uint32_t total, uint32_t status = 0);

  ReplyBuilder& U8(uint32_t offset, uint8_t v);
  ReplyBuilder& U16(uint32_t offset, uint16_t v);
  ReplyBuilder& U32(uint32_t offset, uint32_t v);
  ReplyBuilder& Text(uint32_t offset, const char* text);
  ReplyBuilder& Raw(uint32_t offset, const Bytes& bytes);
  // Overrides the header's length field, to build inconsistent replies.
  ReplyBuilder& Length(uint32_t length) { return U32(kLengthOffset, length); }
  ReplyBuilder& Code(uint32_t code) { return U32(kCodeOffset, code); }

  const Bytes& bytes() const { return bytes_; }
  operator Bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The command of any catalogue row, as the library builds it, on the transport.
std::unique_ptr<VESKCommand> MakeCommand(Row row, VESK* transport);

// The command of a catalogue row on a scripted transport of its own.
struct CommandFixture {
  explicit CommandFixture(Row row);
  // Queues the reply and executes the command with the parameter.
  uint32_t Run(const Bytes& reply, const uint8_t* parameter = nullptr, uint32_t size = 0);
  std::string Text() { return command->GetResponseText(); }
  // The stored raw response.
  Bytes Raw();

  ScriptedTransport transport;
  std::unique_ptr<VESKCommand> command;
};

// What one run of a fresh command gave: its status and its result text.
struct Outcome {
  uint32_t status;
  std::string text;
};
// Builds the row's command on a fresh transport, answers it with reply and runs it once.
Outcome RunOnce(Row row, const Bytes& reply);

// A header-only request for the code: version 1.1, reserved 0, the code, no body.
Bytes BareRequest(uint32_t code);

// Parses "01 02 ab" (blanks optional) into bytes; a test failure for anything else.
Bytes FromHex(const char* hex);

}  // namespace vesk::test
