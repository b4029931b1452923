// A simulated device whose answers a test sets field by field, for driving the platform
// stand-in without a profile. It records every message written to it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "protocol/client_guids.h"
#include "sim/device.h"

namespace vesk::test {

class FakeDevice : public sim::Device {
 public:
  struct Request {
    sim::Bytes client;
    sim::Bytes bytes;
  };

  bool present = true;
  uint32_t interfacesWithoutDetail = 0;
  bool openFails = false;
  // Driver 1.2.3.4.
  sim::Bytes driverVersion = {1, 2, 3, 4, 0};
  // Connect replies by the client's 16 GUID bytes; a client not listed gets no bytes.
  std::map<sim::Bytes, sim::Bytes> connectReplies = {
      {Key(kXoltClientGuid), {0x00, 0x10, 0x00, 0x00, 0x00}},
      {Key(kFirmwareUpdateClientGuid), {0x00, 0x02, 0x00, 0x00, 0x00}}};
  // Answers to the next messages, in order; once they are used up, `otherwise` answers.
  std::deque<sim::Exchange> exchanges;
  sim::Exchange otherwise;  // written in full, and the read never completes
  std::vector<Request> requests;

  static sim::Bytes Key(const ClientGuid& guid) {
    return sim::Bytes(guid.bytes, guid.bytes + sizeof guid.bytes);
  }
  static sim::Exchange Reply(sim::Bytes reply) {
    return sim::Exchange{sim::MessageEnd::kReply, std::move(reply)};
  }
  static sim::Exchange Ends(sim::MessageEnd outcome) { return sim::Exchange{outcome, {}}; }

  // A firmware that has stopped answering: connect requests never complete.
  bool stopped = false;

  bool Present() const override { return present; }
  bool Stopped() const override { return stopped; }
  uint32_t InterfacesWithoutDetail() const override { return interfacesWithoutDetail; }
  bool OpenFails() const override { return openFails; }
  sim::Bytes DriverVersionReply() const override { return driverVersion; }
  sim::Bytes ConnectReply(const uint8_t* guid) override {
    const auto it = connectReplies.find(sim::Bytes(guid, guid + 16));
    return it == connectReplies.end() ? sim::Bytes() : it->second;
  }
  sim::Exchange Transfer(const uint8_t* guid, const uint8_t* request, uint32_t length) override {
    requests.push_back({sim::Bytes(guid, guid + 16), sim::Bytes(request, request + length)});
    if (exchanges.empty()) return otherwise;
    sim::Exchange next = std::move(exchanges.front());
    exchanges.pop_front();
    return next;
  }
};

}  // namespace vesk::test
