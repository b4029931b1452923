// What one warm invocation costs in instructions against one warm raw exchange of the same
// request and reply, for every command, and what VeskCommandInit costs against one raw
// exchange. Run under callgrind by bench/invoke_cost.py (`make bench`): the program marks
// each measured stretch with a client request, so that callgrind dumps its count apart.
// Outside callgrind it runs every stretch once and prints nothing but failures.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "sim/profile/builtin_profiles.h"
#include "sim/profile/load.h"
#include "sim/profile/process_device.h"
#include "startup/version_detection.h"

namespace {

using Bytes = std::vector<uint8_t>;

// As a caller would size it; the text copy rule zeroes the whole buffer.
constexpr uint32_t kTextBufferSize = 4096;
// Each stretch repeats its call, so that one-off costs inside it are shared out.
constexpr int kRepeats = 20;

const char kXolt[] = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C";

std::string BuiltinText(const char* name) {
  for (const vesk::sim::BuiltinProfile& p : vesk::sim::BuiltinProfiles()) {
    if (std::strcmp(p.name, name) == 0) return p.text;
  }
  return "{}";
}

// The firmware a command is measured on: the default one, v5 for the three queries that no
// 6.x firmware offers, and for the firmware-update query the default firmware without its
// host-interface client, so that the raw exchange (which goes to the first registered
// command's client) reaches the firmware-update client too.
std::string ProfileFor(const vesk::CatalogueEntry& e) {
  if (e.code == vesk::CatalogueRow(vesk::Row::FwuGetVersion).code) {
    nlohmann::json profile = nlohmann::json::parse(BuiltinText("default"), nullptr, true, true);
    profile["clients"].erase(kXolt);
    return profile.dump();
  }
  if ((e.versionMask & 0x02000000u) == 0) return BuiltinText("v5");
  return BuiltinText("default");
}

// The hash entry query asks for handle 1, which the built-in firmwares have.
Bytes ParameterOf(const vesk::CatalogueEntry& e) {
  if (e.code == vesk::CatalogueRow(vesk::Row::GetCertificateHashEntry).code) return {1, 0, 0, 0};
  return {};
}

// The request the command itself sends, as the request log of one invocation shows it.
Bytes RequestOf(const vesk::CatalogueEntry& e, const Bytes& parameter) {
  Bytes request(e.requestLength, 0);
  if (e.code == vesk::CatalogueRow(vesk::Row::FwuGetVersion).code) return request;
  request[0] = 1;
  request[1] = 1;
  for (int i = 0; i < 4; ++i) {
    request[4 + i] = static_cast<uint8_t>(e.code >> (8 * i));
    request[8 + i] = static_cast<uint8_t>((e.requestLength - 12) >> (8 * i));
  }
  // The state query's default state data identifier: fifteen zero bytes and a one.
  if (e.code == vesk::CatalogueRow(vesk::Row::GetOrvState).code) request.back() = 1;
  for (size_t i = 0; i < parameter.size() && 12 + i < request.size(); ++i) {
    request[12 + i] = parameter[i];
  }
  return request;
}

uint32_t Invoke(const vesk::CatalogueEntry& e, const Bytes& parameter, char* text) {
  return parameter.empty() ? VeskCommandInvoke(e.code, text, kTextBufferSize)
                           : VeskCommandInvokeParam(e.code, text, kTextBufferSize, parameter.data(),
                                                    static_cast<uint32_t>(parameter.size()));
}

uint32_t Exchange(const Bytes& request, Bytes& reply) {
  uint32_t received = 0;
  return VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()),
                                 reply.data(), static_cast<uint32_t>(reply.size()), &received);
}

// One callgrind dump per stretch, named for the table's reader.
void Dump(const std::string& what) {
  CALLGRIND_DUMP_STATS_AT(what.c_str());
}

// The name without its trailing blank: callgrind's dump names lose it, and the table's
// reader matches rows on them.
std::string Label(const vesk::CatalogueEntry& e) {
  std::string s = e.name;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool Measure(const vesk::CatalogueEntry& e) {
  vesk::sim::ScopedDevice device(vesk::sim::LoadProfileText(ProfileFor(e), "bench", nullptr));
  const std::string name = Label(e);
  // Each firmware's own version, as a process that starts on it would detect.
  vesk::ForgetDetectedVersion();
  if (VeskCommandInit() != VESK_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: no simulated firmware\n", e.name);
    return false;
  }
  const Bytes parameter = ParameterOf(e);
  const Bytes request = RequestOf(e, parameter);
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
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kRepeats; ++i) Invoke(e, parameter, text.data());
  Dump("invoke " + name);
  for (int i = 0; i < kRepeats; ++i) Exchange(request, reply);
  Dump("raw " + name);
  VeskCommandDeInit();
  return true;
}

// Init with the device loaded and no version known yet: detection and both clients.
bool MeasureInit() {
  vesk::sim::ScopedDevice device(
      vesk::sim::LoadProfileText(BuiltinText("default"), "bench", nullptr));
  bool ok = VeskCommandInit() == VESK_STATUS_SUCCESS;  // loads what a process loads once
  VeskCommandDeInit();
  const vesk::CatalogueEntry& e = vesk::CatalogueRow(vesk::Row::GetInterfaceVersion);
  const Bytes request = RequestOf(e, {});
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
