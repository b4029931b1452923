// The simulated device spoken to directly, without the platform layer: requests built from
// the catalogue, profiles that must load, one exchange at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/catalogue.h"
#include "protocol/client_guids.h"
#include "sim/device.h"
#include "sim/profile/load.h"
#include "tests/support/test_env.h"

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

}  // namespace vesk::test
