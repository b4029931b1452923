// Helpers for the simulated device's tests: requests built from the catalogue, loading a
// profile that must load, and a transport that talks to a device directly, without the
// platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/catalogue.h"
#include "sim/device.h"
#include "sim/profile/load.h"
#include "tests/support/test_env.h"
#include "transport/transport.h"

namespace vesk::test {

using sim::Bytes;

// The catalogue row's request: version 1.1, its code, its length, body zero unless given.
Bytes HostRequest(Row row, const Bytes& body = {});
// The firmware-update version query: the word 0.
Bytes FwuRequest();

// The profile's device; fails the test (and returns null) when it does not load.
std::shared_ptr<sim::Device> MustLoad(const std::string& text);
std::shared_ptr<sim::Device> MustLoadBuiltin(const std::string& name);

// One exchange with the host-interface or the firmware-update client.
sim::Exchange ToXolt(sim::Device& device, const Bytes& request);
sim::Exchange ToFwu(sim::Device& device, const Bytes& request);

// The reply of a completed read; empty (with a test failure) when the read does not complete
// with a reply.
Bytes ReplyOf(const sim::Exchange& e);

// A file path of this test's own (TempPath), removed first.
std::string FreshPath(const std::string& stem);
std::vector<std::string> ReadLines(const std::string& path);

// A transport straight onto a device: connect asks ConnectReply, a send runs Transfer and
// the next receive returns what that exchange decided.
class DeviceTransport : public VESK {
 public:
  DeviceTransport(std::shared_ptr<sim::Device> device, const ClientGuid& guid);
  bool Init() override;
  void Deinit() override;
  int32_t ReceiveMessage(uint8_t* buffer, uint32_t length, uint32_t timeout) override;
  int32_t SendMessage(const uint8_t* buffer, uint32_t length, uint32_t timeout) override;
  uint32_t GetBufferSize() override { return maxMessageLength; }
  bool IsInitialized() override { return initialized; }

 private:
  std::shared_ptr<sim::Device> device_;
  sim::Exchange pending_;
};

}  // namespace vesk::test
