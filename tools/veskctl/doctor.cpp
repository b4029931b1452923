// veskctl doctor: the device path checked step by step, each step ok or failed with its
// reason and what to try. Its transports are its own, made with the diagnostics on.
#include "tools/veskctl/doctor.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/client_guids.h"
#include "sim/clock.h"
#include "startup/version_detection.h"
#include "tools/veskctl/collected_output.h"
#include "tools/veskctl/device_choice.h"
#include "tools/veskctl/status_text.h"
#include "tools/veskctl/subcommand.h"
#include "transport/client.h"
#include "transport/vesk_win.h"

namespace veskctl {

CLI::App* DefineDoctor(CLI::App& app, Options*) {
  CLI::App* doctor = app.add_subcommand(
      "doctor", "Check the device, the driver and each firmware client, and say what to try");
  doctor->footer(SubcommandFooter("doctor"));
  return doctor;
}

namespace {

const char kErrorPrefix[] = "VESK Error: ";
const char kDriverPrefix[] = "Connected to VESK driver, version:";

struct FirmwareClient {
  const vesk::ClientGuid* guid;
  const char* name;
  uint32_t (*ask)(vesk::VESK*, uint32_t*, std::string*);
  const char* query;
};
const FirmwareClient kClients[] = {
    {&vesk::kXoltClientGuid, "host-interface client", vesk::ReadVersionFromCodeVersions,
     "CFG_GetCodeVersions"},
    {&vesk::kFirmwareUpdateClientGuid, "firmware-update client", vesk::ReadVersionFromFwuVersion,
     "FWU_GetVersion"},
};

// Milliseconds on the machine's clock: the simulated device's when it is simulated, whose
// time-outs cost nothing real.
uint64_t NowMs() {
  if (SimulatedFirmware()) return vesk::sim::SimClock().NowMs();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A verbose transport's connection attempt: what it said, and the transport when it stands.
struct Attempt {
  std::unique_ptr<vesk::VESK> transport;
  bool connected = false;
  std::vector<std::string> errors;  // without their prefix
  std::string driverVersion;

  bool Said(const char* message) const {
    for (const std::string& e : errors) {
      if (StartsWith(e, message)) return true;
    }
    return false;
  }
  std::string Reason(const char* message) const {
    for (const std::string& e : errors) {
      if (StartsWith(e, message)) return e;
    }
    return message;
  }
};

void Collect(const std::vector<std::string>& lines, Attempt* a) {
  for (const std::string& line : lines) {
    if (StartsWith(line, kErrorPrefix)) a->errors.push_back(line.substr(sizeof kErrorPrefix - 1));
    if (StartsWith(line, kDriverPrefix)) a->driverVersion = line.substr(sizeof kDriverPrefix - 1);
  }
}

Attempt Connect(const vesk::ClientGuid& guid) {
  Attempt a;
  a.transport.reset(vesk::NewPlatformTransport(guid, true));
  if (!a.transport) {
    a.errors.push_back("the transport cannot be allocated");
    return a;
  }
  CollectedOutput collected;
  a.connected = a.transport->Init();
  Collect(collected.Lines(), &a);
  return a;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
  return out;
}

class Doctoring {
 public:
  explicit Doctoring(Context& c) : c_(c) {}

  int Run() {
    c_.out.BeginChecks();
    Attempt first = Connect(*kClients[0].guid);
    if (DevicePath(first)) {
      ClientChecks(kClients[0], std::move(first));
      ClientChecks(kClients[1], Connect(*kClients[1].guid));
      Check("firmware version", !version_.empty(),
            version_.empty() ? "no client named the firmware's version" : version_,
            version_.empty() ? "the firmware may be starting or hung: restart the machine" : "");
    }
    c_.out.Diagnostics(diagnostics_);
    if (failed_ == 0) return kExitSuccess;
    return c_.Fail(kExitNoDevice, std::to_string(failed_) +
                                      (failed_ == 1 ? " check failed" : " checks failed") +
                                      "; see the report");
  }

 private:
  void Check(const std::string& check, bool ok, const std::string& detail,
             const std::string& advice) {
    c_.out.Check(DoctorCheck{check, ok, detail, ok ? "" : advice});
    if (!ok) ++failed_;
  }

  void Keep(const Attempt& a) {
    for (const std::string& e : a.errors) diagnostics_.push_back(kErrorPrefix + e);
  }

  // The interface, the open and the driver's version: false when the device cannot be used.
  bool DevicePath(const Attempt& a) {
    Keep(a);
    const bool noSet = a.Said("SetupDiGetClassDevs");
    const bool notFound = noSet || a.Said("Cannot find VESK device.");
    Check("device interface", !notFound, notFound ? Joined(a.errors) : "found",
          SimulatedFirmware()
              ? "the profile's device has no interface with a detail (device.present, "
                "device.interfaces_without_detail, win32_faults)"
              : "install the VESK driver, and check in the Device Manager that the device is "
                "enabled");
    if (notFound) return false;
    const char kOpen[] = "Cannot establish a handle to the VESK driver.";
    const bool openFailed = a.Said(kOpen);
    const std::string openReason = a.Reason(kOpen);
    Check("device open", !openFailed, openFailed ? openReason : "opened",
          openReason.find("(5)") != std::string::npos
              ? "access is denied: run veskctl elevated (as Administrator)"
              : "another program may hold the device open; restart the VESK driver");
    if (openFailed) return false;
    const bool noVersion = a.Said("Failed to get VESK driver version.");
    Check("driver version", !noVersion, noVersion ? Joined(a.errors) : a.driverVersion,
          "the driver does not answer its version request: reinstall the VESK driver");
    return !noVersion;
  }

  void ClientChecks(const FirmwareClient& client, Attempt a) {
    if (&client != &kClients[0]) Keep(a);
    const std::string name = client.name;
    if (!a.connected) {
      Check(name + " connect", false, a.errors.empty() ? "refused" : Joined(a.errors),
            "the firmware does not offer this client or is not running: restart the machine "
            "(a cold boot restarts the firmware)");
      return;
    }
    Check(name + " connect", true,
          "maximum message length " + std::to_string(a.transport->GetBufferSize()) + " bytes", "");
    uint32_t mask = 0;
    std::string text;
    const uint64_t start = NowMs();
    CollectedOutput collected;
    const uint32_t status = client.ask(a.transport.get(), &mask, &text);
    Attempt exchange;
    Collect(collected.Lines(), &exchange);
    Keep(exchange);
    const uint64_t took = NowMs() - start;
    const bool ok = status == VESK_STATUS_SUCCESS;
    std::string detail = std::string(client.query) + (ok ? " answered in " : " failed after ") +
                         std::to_string(took) + " ms";
    if (!ok) detail += ": " + StatusText(status);
    if (!exchange.errors.empty()) detail += "; " + Joined(exchange.errors);
    Check(name + " round trip", ok, detail,
          "the firmware did not answer, or answered wrongly: restart the machine; if it "
          "persists, update the firmware");
    if (ok && version_.empty() && !text.empty()) version_ = text;
    vesk::VESK* raw = a.transport.release();
    vesk::DestroyClient(raw);
  }

  Context& c_;
  uint32_t failed_ = 0;
  std::string version_;
  std::vector<std::string> diagnostics_;
};

}  // namespace

int Doctor(Context& c) {
  return Doctoring(c).Run();
}

void ExplainMissingClients(Context& c) {
  const uint32_t firstOf[] = {vesk::kCatalogue[0].code,
                              vesk::kCatalogue[vesk::kHostInterfaceRows].code};
  for (size_t i = 0; i < 2; ++i) {
    if (!RegisteredName(firstOf[i]).empty()) continue;
    Attempt a = Connect(*kClients[i].guid);
    for (const std::string& e : a.errors) c.console.Message(kErrorPrefix + e);
    if (a.connected) {
      c.console.Message(std::string("the ") + kClients[i].name +
                        " connects now, but could not when the session began");
      vesk::VESK* raw = a.transport.release();
      vesk::DestroyClient(raw);
    } else if (a.errors.empty()) {
      c.console.Message(std::string("the ") + kClients[i].name + " could not be connected");
    }
  }
}

}  // namespace veskctl
