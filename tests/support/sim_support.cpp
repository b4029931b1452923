#include "tests/support/sim_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "protocol/host_interface.h"
#include "sim/profile/load.h"

namespace vesk::test {

Bytes HostRequest(Row row, const Bytes& body) {
  const CatalogueEntry& e = CatalogueRow(row);
  Bytes request(e.requestLength, 0);
  WriteRequestHeader(request.data(), e.code, e.requestLength - kHeaderSize);
  // A short body leaves the rest zero and a long one is cut at the row's length, so the size
  // always agrees with the header.
  for (size_t i = 0; i < body.size() && kHeaderSize + i < request.size(); ++i) {
    request[kHeaderSize + i] = body[i];
  }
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
  EXPECT_EQ(e.outcome, sim::MessageEnd::kReply);
  return e.outcome == sim::MessageEnd::kReply ? e.reply : Bytes();
}

std::string FreshPath(const std::string& stem) {
  const std::string path = TempPath(stem);
  // A missing file is fine, so the result is ignored. Calling again with the same stem in one test
  // deletes the earlier file.
  std::remove(path.c_str());
  return path;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  // A last line without a newline still counts; a file that cannot be opened gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vesk::test
