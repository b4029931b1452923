/*
 * Turns one catalogue entry into what a benchmark needs to run that command: a profile, a loaded
 * device, a parameter and the request bytes. The caller serves the device from LoadFor, then calls
 * InitFor, and then Invoke or Exchange. ParameterOf feeds both Invoke and RequestOf, so that the
 * command and the raw exchange ask the firmware for the same thing.
 */
#include "bench/bench_commands.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "sim/profile/builtin_profiles.h"
#include "sim/profile/load.h"
#include "startup/version_detection.h"

namespace vesk::bench {
namespace {

// Must match the profile's key exactly: erasing a key that is not there changes nothing and
// reports nothing.
const char kXolt[] = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C";
// The version bit of 6.0, which the default firmware reports.
constexpr uint32_t kVersion6Bit = 0x02000000u;

std::string BuiltinText(const char* name) {
  for (const sim::BuiltinProfile& p : sim::BuiltinProfiles()) {
    if (std::strcmp(p.name, name) == 0) return p.text;
  }
  return "{}";
}

}  // namespace

std::string Label(const CatalogueEntry& e) {
  std::string s = e.name;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string ProfileFor(const CatalogueEntry& e) {
  if (e.code == CatalogueRow(Row::FwuGetVersion).code) {
    // The two flags make bad text throw and let the profile hold comments, which the dumped text
    // no longer has.
    nlohmann::json profile = nlohmann::json::parse(BuiltinText("default"), nullptr, true, true);
    profile["clients"].erase(kXolt);
    return profile.dump();
  }
  if ((e.versionMask & kVersion6Bit) == 0) return BuiltinText("v5");
  return BuiltinText("default");
}

std::shared_ptr<sim::Device> LoadFor(const CatalogueEntry& e) {
  return sim::LoadProfileText(ProfileFor(e), "bench", nullptr);
}

Bytes ParameterOf(const CatalogueEntry& e) {
  if (e.code == CatalogueRow(Row::GetCertificateHashEntry).code) return {1, 0, 0, 0};
  return {};
}

Bytes RequestOf(const CatalogueEntry& e, const Bytes& parameter) {
  Bytes request(e.requestLength, 0);
  // Sent as bare zeros without a header. Returning here also keeps a request shorter than the
  // header from wrapping the unsigned subtraction below.
  if (e.code == CatalogueRow(Row::FwuGetVersion).code) return request;
  const uint32_t body = e.requestLength - kHeaderSize;
  WriteRequestHeader(request.data(), e.code, body);
  // The state query's default state data identifier: fifteen zero bytes and a one.
  if (e.code == CatalogueRow(Row::GetOrvState).code) request.back() = 1;
  // A parameter of another length than the body is left out, and the body stays zero.
  if (!parameter.empty() && parameter.size() == body) {
    WireWriter(request.data(), e.requestLength).Bytes(kHeaderSize, parameter.data(), body);
  }
  return request;
}

double RatioBound(const CatalogueEntry& e) {
  static const Row kTreeHeavy[] = {Row::GetAuditRecord, Row::GetVrelAuditRecord,
                                   Row::GetDataForConnectivityService,
                                   Row::GetDataForConnectivityServiceV2};
  for (Row row : kTreeHeavy) {
    if (e.code == CatalogueRow(row).code) return 2.0;
  }
  return 1.5;
}

uint32_t Invoke(const CatalogueEntry& e, const Bytes& parameter, char* text) {
  return parameter.empty() ? VeskCommandInvoke(e.code, text, kTextBufferSize)
                           : VeskCommandInvokeParam(e.code, text, kTextBufferSize, parameter.data(),
                                                    static_cast<uint32_t>(parameter.size()));
}

bool InitFor(const CatalogueEntry& e) {
  ForgetDetectedVersion();
  if (VeskCommandInit() == VESK_STATUS_SUCCESS) return true;
  std::fprintf(stderr, "%s: no simulated firmware\n", e.name);
  return false;
}

// The size of reply is the capacity offered, so the caller sizes it first; it is not cut to the
// bytes received.
uint32_t Exchange(const Bytes& request, Bytes& reply) {
  uint32_t received = 0;
  return VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()),
                                 reply.data(), static_cast<uint32_t>(reply.size()), &received);
}

}  // namespace vesk::bench
