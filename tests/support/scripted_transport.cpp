/*
 * Plays the far end of a connection from queues that a test fills beforehand, and builds the
 * messages that go into them. Write records a command's request and Read hands out the queued
 * replies, first in, first out, so a reply has to be queued before the command executes.
 * ReplyBuilder writes into a zeroed buffer of fixed size, where a later setter overrides an
 * earlier one.
 */
#include "tests/support/scripted_transport.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "commands/host_commands.h"
#include "fwu/fwu_commands.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "sim/text/hex.h"

namespace vesk::test {

ScriptedTransport::ScriptedTransport(uint32_t limit) : VESK(kXoltClientGuid, false), limit_(limit) {
  Init();
  // Connecting above went through Connect and was counted; a test should see only the calls made
  // after construction.
  initCalls_ = 0;
}

bool ScriptedTransport::Connect(uint32_t* maxLength) {
  // Counted before the failure check, so failed attempts show in initCalls() too.
  ++initCalls_;
  if (failInit_) return false;
  *maxLength = limit_;
  return true;
}

void ScriptedTransport::Disconnect() {
  ++deinitCalls_;
}

int32_t ScriptedTransport::Read(uint8_t* buffer, uint32_t capacity, uint32_t timeout) {
  lastReceiveTimeout_ = timeout;
  if (reads_.empty()) return 0;
  QueuedRead r = std::move(reads_.front());
  reads_.pop_front();
  // A bare result leaves the buffer untouched, whatever count it claims.
  if (r.useResult) return r.result;
  // A reply longer than the client's maximum is cut to it, as a driver's read would be.
  const uint32_t limit = GetBufferSize();
  const uint32_t n =
      static_cast<uint32_t>(r.reply.size()) < limit ? static_cast<uint32_t>(r.reply.size()) : limit;
  // A 5000-byte reply under a limit of 4096 gives n = 4096. With a capacity of 1000 nothing is
  // copied, yet 4096 is still returned.
  if (n != 0 && n <= capacity) std::memcpy(buffer, r.reply.data(), n);
  return static_cast<int32_t>(n);
}

int32_t ScriptedTransport::Write(const uint8_t* buffer, uint32_t length, uint32_t timeout,
                                 bool* refused) {
  lastSendTimeout_ = timeout;
  // Recorded before the scripted result is looked at, so refused and failed writes appear in
  // requests() as well.
  requests_.emplace_back(buffer, buffer + length);
  if (sends_.empty()) return static_cast<int32_t>(length);
  const Send send = sends_.front();
  sends_.pop_front();
  *refused = send.refused;
  return send.result;
}

ReplyBuilder::ReplyBuilder(uint32_t requestCode, uint32_t total, uint32_t status)
    : bytes_(total, 0) {
  // A header cut short keeps what fits of it.
  U8(kVersionMajorOffset, 1)
      .U8(kVersionMinorOffset, 1)
      .U32(kCodeOffset, requestCode | kResponseCodeBit);
  // The subtraction is unsigned: a total of 16 gives length 4, but a total of 8 would wrap to
  // 4294967292, so the field then stays 0.
  if (total >= kHeaderSize) U32(kLengthOffset, total - kHeaderSize);
  U32(kStatusOffset, status);
}

ReplyBuilder& ReplyBuilder::U8(uint32_t offset, uint8_t v) {
  WireWriter(bytes_.data(), static_cast<uint32_t>(bytes_.size())).U8(offset, v);
  return *this;
}
ReplyBuilder& ReplyBuilder::U16(uint32_t offset, uint16_t v) {
  WireWriter(bytes_.data(), static_cast<uint32_t>(bytes_.size())).U16(offset, v);
  return *this;
}
ReplyBuilder& ReplyBuilder::U32(uint32_t offset, uint32_t v) {
  WireWriter(bytes_.data(), static_cast<uint32_t>(bytes_.size())).U32(offset, v);
  return *this;
}
ReplyBuilder& ReplyBuilder::Text(uint32_t offset, const char* text) {
  WireWriter(bytes_.data(), static_cast<uint32_t>(bytes_.size()))
      .Bytes(offset, text, static_cast<uint32_t>(std::strlen(text)));
  return *this;
}
ReplyBuilder& ReplyBuilder::Raw(uint32_t offset, const Bytes& raw) {
  WireWriter(bytes_.data(), static_cast<uint32_t>(bytes_.size()))
      .Bytes(offset, raw.data(), static_cast<uint32_t>(raw.size()));
  return *this;
}

std::unique_ptr<VESKCommand> MakeCommand(Row row, VESK* transport) {
  return std::unique_ptr<VESKCommand>(row == Row::FwuGetVersion
                                          ? new FwuGetVersion(transport)
                                          : CreateHostInterfaceCommand(row, transport));
}

// The transport is declared before the command, so it exists when its address is taken and is
// destroyed after the command.
CommandFixture::CommandFixture(Row row) : command(MakeCommand(row, &transport)) {}

uint32_t CommandFixture::Run(const Bytes& reply, const uint8_t* parameter, uint32_t size) {
  transport.QueueReply(reply);
  return command->Execute(parameter, size);
}

Bytes CommandFixture::Raw() {
  Bytes b(command->GetResponseLength());
  command->GetResponseBuffer(b.data(), static_cast<uint32_t>(b.size()));
  return b;
}

Outcome RunOnce(Row row, const Bytes& reply) {
  CommandFixture f(row);
  if (!f.command) return {~0u, "no command"};
  const uint32_t status = f.Run(reply);
  return {status, f.Text()};
}

Bytes BareRequest(uint32_t code) {
  Bytes request(12, 0);
  WriteRequestHeader(request.data(), code, 0);
  return request;
}

Bytes FromHex(const char* hex) {
  Bytes bytes;
  std::string error;
  // EXPECT rather than ASSERT, which needs a function returning void; after a failure the test
  // goes on with whatever bytes holds.
  EXPECT_TRUE(sim::ParseHex(hex, sim::HexSyntax::kProfile, &bytes, &error)) << error;
  return bytes;
}

}  // namespace vesk::test
