// The device's outcome script: which Win32 calls fail and how, what the driver returns to its
// two control requests (the driver version, each client's connect reply with its maximum
// message length), and how the next exchanges end; then a session of export calls. Whatever
// the device does, every export gives a status it documents, leaves the caller's buffer as it
// promises, keeps a command's stored response on a refusal, and after DeInit nothing is left
// on the machine.
#include <VeskCommands.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/inputs.h"
#include "fuzz/support/invoke.h"
#include "fuzz/support/machine.h"
#include "fuzz/support/result_checks.h"
#include "fuzz/support/scripted_device.h"
#include "platform/win32_calls.h"
#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "tests/support/statuses.h"

namespace vesk::fuzz {
namespace {

// The library allocates a client's maximum message length for every exchange, as the
// driver claims it; a claim is kept to the bound that simulated drivers keep, so that an
// input does not measure the host's memory.
constexpr uint32_t kMaxClaim = 1u << 20;

Bytes BoundedConnect(Bytes reply) {
  if (reply.size() >= 4) StoreU32(reply.data(), LoadU32(reply.data()) % (kMaxClaim + 1));
  return reply;
}

DeviceScript ScriptOf(const DeviceScriptInput& input) {
  DeviceScript s;
  s.present = (input.flags & DeviceScriptInput::kAbsent) == 0;
  s.openFails = (input.flags & DeviceScriptInput::kOpenFails) != 0;
  s.interfacesWithoutDetail = input.withoutDetail;
  s.driverVersionGiven = (input.flags & DeviceScriptInput::kDriverVersion) != 0;
  s.driverVersion = input.driverVersion;
  s.connectGiven[0] = (input.flags & DeviceScriptInput::kHostConnect) != 0;
  s.connectGiven[1] = (input.flags & DeviceScriptInput::kFwuConnect) != 0;
  s.connect[0] = BoundedConnect(input.connect[0]);
  s.connect[1] = BoundedConnect(input.connect[1]);
  for (const DeviceScriptInput::Fault& f : input.faults) {
    win32::Win32Fault fault;
    fault.call = static_cast<win32::Call>(f.call % win32::kCallCount);
    if (fault.call == win32::Call::kGetLastError) continue;  // it reports, it cannot fail
    fault.nth = f.nth + 1u;
    fault.times = f.times % 4;
    fault.error = f.error;
    fault.timeout = (f.kind & 1) != 0 && fault.call == win32::Call::kWaitForSingleObject;
    s.faults.push_back(fault);
  }
  for (const ScriptedAnswer& a : input.answers) s.answers.push_back(a.ToExchange());
  return s;
}

const CatalogueEntry& RowOf(uint8_t index) {
  return kCatalogue[index % kCatalogueSize];
}

void RawExchange(const DeviceScriptInput::Step& step) {
  std::vector<uint8_t> reply(step.size, 0x5A);
  uint32_t received = 0xA5A5A5A5u;
  const uint8_t none = 0;
  const uint32_t status = VeskCommandInvokeBuffer(
      step.bytes.empty() ? &none : step.bytes.data(), static_cast<uint32_t>(step.bytes.size()),
      reply.empty() ? nullptr : reply.data(), step.size, &received);
  VESK_FUZZ_REQUIRE(test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_NOTHING,
                                           VESK_STATUS_BAD_ARGUMENT, VESK_STATUS_EXCHANGE_FAILED}),
                    "VeskCommandInvokeBuffer gave " + std::to_string(status));
  if (status == VESK_STATUS_SUCCESS) {
    VESK_FUZZ_REQUIRE(received != 0 && received <= step.size, "a reply of the wrong size arrived");
    return;
  }
  VESK_FUZZ_REQUIRE(AllBytesAre(reply.data(), reply.size(), 0x5A),
                    "a failed raw exchange wrote the reply buffer");
}

void SingleExport(uint8_t which) {
  static const uint32_t kSizes[] = {84, 525, 16, 52};
  which %= 4;
  std::vector<uint8_t> buffer(kSizes[which], 0x5A);
  uint32_t status = 0;
  switch (which) {
    case 0:
      status = GetLocalSystemAccountC(buffer.data());
      break;
    case 1:
      status = GetCodeVersionsC(buffer.data());
      break;
    case 2:
      status = GetInterfaceVersionC(buffer.data());
      break;
    default:
      status = FwuGetVersionC(buffer.data());
      break;
  }
  VESK_FUZZ_REQUIRE(
      test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_FAILURE, VESK_STATUS_NOTHING}),
      "a single-command export gave " + std::to_string(status));
  if (status == VESK_STATUS_SUCCESS) return;
  VESK_FUZZ_REQUIRE(AllBytesAre(buffer.data(), buffer.size(), 0),
                    "a failed single-command export left bytes in its buffer");
}

void Run(const DeviceScriptInput::Step& step) {
  const CatalogueEntry& row = RowOf(step.row);
  switch (step.kind) {
    case 0:
      VESK_FUZZ_REQUIRE(
          test::IsOneOf(VeskCommandInit(), {VESK_STATUS_SUCCESS, VESK_STATUS_FAILURE}), "Init");
      break;
    case 1:
      VESK_FUZZ_REQUIRE(VeskCommandDeInit() == VESK_STATUS_SUCCESS, "DeInit");
      break;
    case 2:
    case 3: {
      // A large buffer: a 1 is then the command's own refusal, never a text that does not fit.
      const Stored before = StoredOf(row.code);
      Bytes parameter = step.bytes;
      if (step.kind == 3 && (step.size & 1) != 0) parameter.resize(ParameterSize(row.code));
      const Invoked invoked = Invoke(row.code, kLargeText, step.kind == 3, parameter);
      if (invoked.status != VESK_STATUS_SUCCESS) {
        VESK_FUZZ_REQUIRE(
            StoredOf(row.code) == before,
            "refusal " + std::to_string(invoked.status) + " changed the stored response");
      }
      break;
    }
    case 4:
      RawExchange(step);
      break;
    case 5: {
      std::vector<uint8_t> buffer(step.size, 0x5A);
      const uint32_t status = VeskCommandGetResponseBuffer(
          row.code, buffer.empty() ? nullptr : buffer.data(), step.size);
      VESK_FUZZ_REQUIRE(test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_BAD_ARGUMENT}),
                        "GetResponseBuffer");
      const uint32_t stored = VeskCommandGetResponseBufferSize(row.code);
      VESK_FUZZ_REQUIRE(stored <= row.capacity, "more than the capacity is stored");
      VESK_FUZZ_REQUIRE(
          stored >= buffer.size() || AllBytesAre(buffer.data() + stored, buffer.size() - stored, 0),
          "GetResponseBuffer left bytes after the response");
      break;
    }
    case 6:
      SingleExport(step.row);
      break;
    default: {
      std::vector<char> name(step.size % 64, kUnwritten);
      const uint32_t status = VeskCommandGetCommandName(
          row.code, name.empty() ? nullptr : name.data(), static_cast<uint32_t>(name.size()));
      VESK_FUZZ_REQUIRE(test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_BAD_ARGUMENT}),
                        "GetCommandName");
      break;
    }
  }
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk::fuzz;
  InputReader in(data, size);
  const DeviceScriptInput input = DeviceScriptInput::Read(in);
  auto device = std::make_shared<ScriptedDevice>(ScriptOf(input));
  const auto completion = (input.flags & DeviceScriptInput::kImmediate) != 0
                              ? vesk::win32::SimWin32::Completion::kImmediate
                              : vesk::win32::SimWin32::Completion::kPending;
  ServedMachine machine(device, completion);
  for (const DeviceScriptInput::Step& step : input.steps) Run(step);
  ResetProcessState();
  RequireNothingHeld(machine);
  return 0;
}
