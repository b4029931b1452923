// Init, every command, a raw exchange, the single-call exports and DeInit, N times over, on
// every firmware the commands are measured on: for valgrind's leak check, which
// bench/invoke_memory.py (`make bench`) runs it under. It keeps the allocator as it is.
//
//   vesk_session_cycles N
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "bench/bench_commands.h"
#include "protocol/catalogue.h"
#include "sim/profile/load.h"
#include "sim/profile/process_device.h"
#include "startup/version_detection.h"

namespace {

using vesk::bench::Bytes;

// Everything an application does with the library, over and over, on every firmware the
// commands are measured on.
bool Cycles(uint64_t cycles) {
  std::vector<std::string> profiles;
  std::vector<std::shared_ptr<vesk::sim::Device>> devices;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    const std::string profile = vesk::bench::ProfileFor(e);
    bool known = false;
    for (const std::string& p : profiles) known = known || p == profile;
    if (known) continue;
    profiles.push_back(profile);
    devices.push_back(vesk::bench::LoadFor(e));
  }
  std::vector<char> text(vesk::bench::kTextBufferSize);
  std::vector<uint8_t> record(4096);
  bool ok = true;
  for (uint64_t n = 0; n < cycles; ++n) {
    for (const std::shared_ptr<vesk::sim::Device>& d : devices) {
      vesk::sim::ScopedDevice device(d);
      vesk::ForgetDetectedVersion();
      ok = VeskCommandInit() == VESK_STATUS_SUCCESS && ok;
      for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
        const Bytes parameter = vesk::bench::ParameterOf(e);
        vesk::bench::Invoke(e, parameter, text.data());
        VeskCommandGetResponseBuffer(e.code, record.data(), static_cast<uint32_t>(record.size()));
        char name[64];
        VeskCommandGetCommandName(e.code, name, sizeof(name));
      }
      const vesk::CatalogueEntry& versions = vesk::CatalogueRow(vesk::Row::GetCodeVersions);
      Bytes reply(versions.capacity);
      vesk::bench::Exchange(vesk::bench::RequestOf(versions, {}), reply);
      VeskCommandDeInit();
      GetLocalSystemAccountC(record.data());
      GetCodeVersionsC(record.data());
      GetInterfaceVersionC(record.data());
      FwuGetVersionC(record.data());
    }
  }
  if (!ok) std::fprintf(stderr, "an Init failed\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s N\n", argv[0]);
    return 2;
  }
  return Cycles(std::strtoull(argv[1], nullptr, 10)) ? 0 : 1;
}
