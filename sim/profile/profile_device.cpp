#include "sim/profile/profile_device.h"

#include <algorithm>

#include "protocol/wire.h"
#include "sim/clock.h"
#include "sim/firmware/replies.h"
#include "sim/profile/reply_faults.h"
#include "sim/profile/request_log.h"

namespace vesk::sim {

namespace {

// A control reply of the length the profile asks for: the real one cut short, or padded
// with zeros.
Bytes Resized(Bytes reply, uint32_t length) {
  reply.resize(length, 0);
  return reply;
}

bool Matches(const ReplyRule& rule, const uint8_t* request, uint32_t length) {
  if (rule.limited && rule.timesLeft == 0) return false;
  const size_t n = rule.request.size();
  if (rule.exact ? n != length : n > length) return false;
  return std::equal(rule.request.begin(), rule.request.end(), request);
}

ModelAnswer Answer(ClientSpec& client, const uint8_t* request, uint32_t length) {
  return client.kind == ClientKind::kHostInterface
             ? AnswerHostInterface(client.model, request, length)
             : AnswerFirmwareUpdate(client.model, request, length);
}

// The firmware stays silent: the read never completes.
Exchange Silence() {
  return Exchange{};
}

}  // namespace

Bytes ProfileDevice::DriverVersionReply() const {
  try {
    const DeviceSpec& d = profile_.device;
    Bytes reply(5, 0);
    reply[0] = d.driverVersion[0];
    reply[1] = d.driverVersion[1];
    reply[2] = d.driverVersion[2];
    StoreU16(&reply[3], d.driverBuild);
    return Resized(std::move(reply), d.driverVersionReplyLength);
  } catch (...) {
    return Bytes();
  }
}

ClientSpec* ProfileDevice::Find(const uint8_t* guid) {
  if (guid == nullptr) return nullptr;
  for (ClientSpec& c : profile_.clients) {
    if (std::equal(c.guid.begin(), c.guid.end(), guid)) return &c;
  }
  return nullptr;
}

Bytes ProfileDevice::ConnectReply(const uint8_t* guid) {
  try {
    ClientSpec* client = Find(guid);
    if (client == nullptr) {
      if (guid != nullptr) LogClientEvent(guid, "event", "connect refused: client not listed");
      return Bytes();
    }
    const std::vector<uint32_t>& failed = profile_.device.failedConnections;
    if (std::find(failed.begin(), failed.end(), discoveries_) != failed.end()) {
      LogClientEvent(guid, "event", "connect refused: failed_connections");
      return Bytes();
    }
    LogClientEvent(guid, "event", "connect");
    Bytes reply(5, 0);
    StoreU32(&reply[0], client->maxMessageLength);
    return Resized(std::move(reply), client->connectReplyLength);
  } catch (...) {
    return Bytes();
  }
}

Exchange ProfileDevice::Transfer(const uint8_t* guid, const uint8_t* request, uint32_t length) {
  try {
    if (guid == nullptr || (request == nullptr && length != 0)) return Silence();
    LogRequest(guid, request, length);
    ClientSpec* client = Find(guid);
    if (client == nullptr) {
      LogClientEvent(guid, "unanswered", "client not listed");
      return Silence();
    }
    if (Stopped()) {
      LogClientEvent(guid, "unanswered", "the firmware has stopped answering");
      return Silence();
    }
    Exchange e = Serve(*client, request, length);
    if (e.outcome == MessageEnd::kReply) ++replies_;
    return e;
  } catch (...) {
    // Out of memory: the firmware stays silent rather than taking the host down.
    return Silence();
  }
}

Exchange ProfileDevice::Serve(ClientSpec& client, const uint8_t* request, uint32_t length) {
  const uint8_t* guid = client.guid.data();
  if (length > client.maxMessageLength) {
    // The driver refuses a message above the client's limit before it is sent.
    LogClientEvent(guid, "fault", FaultName(MessageEnd::kWriteError));
    return Exchange{MessageEnd::kWriteError, {}};
  }
  for (ReplyRule& rule : client.replies) {
    if (!Matches(rule, request, length)) continue;
    if (rule.limited) --rule.timesLeft;
    if (rule.outcome == MessageEnd::kReply) {
      LogClientEvent(guid, "reply_length", std::to_string(rule.reply.size()));
      return Exchange{MessageEnd::kReply, rule.reply, rule.delayMs};
    }
    LogClientEvent(guid, "fault", FaultName(rule.outcome));
    Exchange e{rule.outcome, {}, rule.delayMs};
    if (CarriesAnswer(rule.outcome)) {
      // The firmware answers as usual; the fault is in fetching the answer, which waits in
      // the driver for the next read.
      if (!rule.reply.empty()) {
        e.reply = rule.reply;
      } else if (client.hasModel) {
        ModelAnswer answer = Answer(client, request, length);
        if (answer.answered) e.reply = std::move(answer.reply);
      }
    }
    return e;
  }
  if (!client.hasModel) {
    LogClientEvent(guid, "unanswered", "no rule matched and the client has no model");
    return Silence();
  }
  ModelAnswer answer = Answer(client, request, length);
  if (!answer.answered) {
    LogClientEvent(guid, "unanswered", answer.reason);
    return Silence();
  }
  LogClientEvent(guid, "reply_length", std::to_string(answer.reply.size()));
  return Exchange{MessageEnd::kReply, std::move(answer.reply)};
}

void ProfileDevice::WaitRanOut(const uint8_t* guid, uint32_t) {
  try {
    LogClientEvent(guid, "clock_ms", std::to_string(SimClock().NowMs()));
  } catch (...) {
    // Only the log line is lost.
  }
}

}  // namespace vesk::sim
