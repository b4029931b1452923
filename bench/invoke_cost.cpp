// What one warm invocation costs in instructions against one warm raw exchange of the same
// request and reply, for every command, and what VeskCommandInit costs against one raw
// exchange. Run under callgrind by bench/invoke_cost.py (`make bench`): the program marks
// each measured stretch with a client request, so that callgrind dumps its count apart.
// Outside callgrind it runs every stretch once and prints nothing but failures.
#include <valgrind/callgrind.h>

#include <cstdio>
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
using vesk::bench::Exchange;
using vesk::bench::Invoke;
using vesk::bench::kTextBufferSize;
using vesk::bench::Label;

// Each stretch repeats its call, so that one-off costs inside it are shared out.
constexpr int kRepeats = 20;

// One callgrind dump per stretch, named for the table's reader.
void Dump(const std::string& what) {
  CALLGRIND_DUMP_STATS_AT(what.c_str());
}

bool Measure(const vesk::CatalogueEntry& e) {
  vesk::sim::ScopedDevice device(vesk::bench::LoadFor(e));
  const std::string name = Label(e);
  if (!vesk::bench::InitFor(e)) return false;
  const Bytes parameter = vesk::bench::ParameterOf(e);
  const Bytes request = vesk::bench::RequestOf(e, parameter);
  std::vector<char> text(kTextBufferSize);
  Bytes reply(e.capacity);
  // Warm: the first call of each kind connects nothing new but fills caches and pools.
  const bool ok = Invoke(e, parameter, text.data()) == VESK_STATUS_SUCCESS &&
                  Exchange(request, reply) == VESK_STATUS_SUCCESS;
  if (!ok) {
    std::fprintf(stderr, "%s: the warm-up failed\n", e.name);
    VeskCommandDeInit();
    return false;
  }
  // Every measured call must succeed too, or the count would be of another path.
  uint32_t failed = 0;
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kRepeats; ++i) failed += Invoke(e, parameter, text.data()) != 0;
  Dump("invoke " + name);
  for (int i = 0; i < kRepeats; ++i) failed += Exchange(request, reply) != 0;
  Dump("raw " + name);
  VeskCommandDeInit();
  if (failed != 0) std::fprintf(stderr, "%s: %u measured calls failed\n", e.name, failed);
  return failed == 0;
}

// Init with the device loaded and no version known yet: detection and both clients.
bool MeasureInit() {
  vesk::sim::ScopedDevice device(vesk::sim::LoadProfile("builtin:default", nullptr));
  bool ok = VeskCommandInit() == VESK_STATUS_SUCCESS;  // loads what a process loads once
  VeskCommandDeInit();
  const vesk::CatalogueEntry& e = vesk::CatalogueRow(vesk::Row::GetInterfaceVersion);
  const Bytes request = vesk::bench::RequestOf(e, {});
  Bytes reply(e.capacity);
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kRepeats && ok; ++i) {
    vesk::ForgetDetectedVersion();
    ok = VeskCommandInit() == VESK_STATUS_SUCCESS;
    CALLGRIND_TOGGLE_COLLECT;
    VeskCommandDeInit();
    CALLGRIND_TOGGLE_COLLECT;
  }
  Dump("init");
  ok = ok && VeskCommandInit() == VESK_STATUS_SUCCESS && Exchange(request, reply) == 0;
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kRepeats && ok; ++i) Exchange(request, reply);
  Dump("raw init");
  VeskCommandDeInit();
  if (!ok) std::fprintf(stderr, "Init: no simulated firmware\n");
  return ok;
}

}  // namespace

int main() {
  bool ok = MeasureInit();
  // The actions too: on the simulated firmware they only move its provisioning state.
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    ok = Measure(e) && ok;
    std::printf("command %s\n", Label(e).c_str());
  }
  std::printf("repeats %d\n", kRepeats);
  return ok ? 0 : 1;
}
