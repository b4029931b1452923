#include "tests/support/sim_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "protocol/wire.h"
#include "sim/profile/load.h"

namespace vesk::test {

Bytes HostRequest(Row row, const Bytes& body) {
  const CatalogueEntry& e = CatalogueRow(row);
  Bytes request(e.requestLength, 0);
  request[0] = 1;
  request[1] = 1;
  StoreU32(&request[4], e.code);
  StoreU32(&request[8], e.requestLength - 12);
  for (size_t i = 0; i < body.size() && 12 + i < request.size(); ++i) request[12 + i] = body[i];
  return request;
}

Bytes FwuRequest() {
  return Bytes(4, 0);
}

std::shared_ptr<sim::Device> MustLoad(const std::string& text) {
  std::string error;
  std::shared_ptr<sim::Device> device = sim::LoadProfileText(text, "test.json", &error);
  EXPECT_NE(device, nullptr) << error;
  return device;
}

std::shared_ptr<sim::Device> MustLoadBuiltin(const std::string& name) {
  std::string error;
  std::shared_ptr<sim::Device> device = sim::LoadProfile("builtin:" + name, &error);
  EXPECT_NE(device, nullptr) << error;
  return device;
}

sim::Exchange ToXolt(sim::Device& device, const Bytes& request) {
  return device.Transfer(kXoltClientGuid.bytes, request.data(),
                         static_cast<uint32_t>(request.size()));
}

sim::Exchange ToFwu(sim::Device& device, const Bytes& request) {
  return device.Transfer(kFirmwareUpdateClientGuid.bytes, request.data(),
                         static_cast<uint32_t>(request.size()));
}

Bytes ReplyOf(const sim::Exchange& e) {
  EXPECT_EQ(e.outcome, sim::Outcome::kReply);
  return e.outcome == sim::Outcome::kReply ? e.reply : Bytes();
}

std::string FreshPath(const std::string& stem) {
  const std::string path = TempPath(stem);
  std::remove(path.c_str());
  return path;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

DeviceTransport::DeviceTransport(std::shared_ptr<sim::Device> device, const ClientGuid& guid)
    : VESK(guid, false), device_(std::move(device)) {}

bool DeviceTransport::Init() {
  if (initialized) Deinit();
  if (device_ == nullptr || !device_->Present()) return false;
  initialized = true;
  const Bytes reply = device_->ConnectReply(clientGuid.bytes);
  if (reply.size() != 5) return false;
  maxMessageLength = LoadU32(reply.data());
  return true;
}

void DeviceTransport::Deinit() {
  initialized = false;
  maxMessageLength = 0;
}

int32_t DeviceTransport::SendMessage(const uint8_t* buffer, uint32_t length, uint32_t) {
  pending_ = device_->Transfer(clientGuid.bytes, buffer, length);
  switch (pending_.outcome) {
    case sim::Outcome::kWriteShort:
      return static_cast<int32_t>(length) - 1;
    case sim::Outcome::kWriteTimeout:
      Deinit();
      return 0;
    case sim::Outcome::kWriteError:
      return -1;
    default:
      return static_cast<int32_t>(length);
  }
}

int32_t DeviceTransport::ReceiveMessage(uint8_t* buffer, uint32_t length, uint32_t) {
  const sim::Exchange e = pending_;
  pending_ = sim::Exchange{};
  if (e.outcome == sim::Outcome::kReadError) return -1;
  if (e.outcome != sim::Outcome::kReply || e.reply.empty() || e.reply.size() > length) {
    Deinit();
    return 0;
  }
  std::memcpy(buffer, e.reply.data(), e.reply.size());
  return static_cast<int32_t>(e.reply.size());
}

}  // namespace vesk::test
