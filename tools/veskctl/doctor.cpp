// veskctl doctor: the device path checked step by step, each step ok or failed with its
// reason and what to try. Its transports are its own, made with the diagnostics on.
#include "tools/veskctl/doctor.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "commands/host_commands.h"
#include "fwu/fwu_commands.h"
#include "protocol/client_guids.h"
#include "protocol/status.h"
#include "sim/clock.h"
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

// The device client names the host-interface client in its connect failure whichever client
// it connects; doctor says which one it was.
const char kConnectFailed[] = "Failed to connect to VESK XOLT client.";

// One round trip: the query's status, and the whole version its text names ("6.0.3.1120";
// version detection keeps only major.minor.hotfix).
uint32_t AskCodeVersions(vesk::VESK* transport, std::string* version);
uint32_t AskFirmwareUpdate(vesk::VESK* transport, std::string* version);

struct FirmwareClient {
  const vesk::ClientGuid* guid;
  const char* name;
  uint32_t (*ask)(vesk::VESK*, std::string*);
  const char* query;
};
const FirmwareClient kClients[] = {
    {&vesk::kXoltClientGuid, "host-interface client", AskCodeVersions, "CFG_GetCodeVersions"},
    {&vesk::kFirmwareUpdateClientGuid, "firmware-update client", AskFirmwareUpdate,
     "FWU_GetVersion"},
};

// The rest of the line after the first of the labels found in text, or "".
std::string ValueAfter(const std::string& text, std::initializer_list<const char*> labels) {
  for (const char* label : labels) {
    const size_t at = text.find(label);
    if (at == std::string::npos) continue;
    const size_t from = at + std::char_traits<char>::length(label);
    return text.substr(from, text.find('\n', from) - from);
  }
  return "";
}

// As version detection reads them: the code versions name the version in their "ORV" or
// "ORVApps" entry, and fail (1) without either.
uint32_t AskCodeVersions(vesk::VESK* transport, std::string* version) {
  std::unique_ptr<vesk::VESKCommand> command(
      vesk::CreateHostInterfaceCommand(vesk::Row::GetCodeVersions, transport));
  if (!command) return vesk::kStatusFailure;
  const uint32_t status = command->Execute(nullptr, 0);
  if (status != vesk::kStatusSuccess) return status;
  *version = ValueAfter(command->GetResponseText(), {"ORV = ", "ORVApps = "});
  return version->empty() ? vesk::kStatusFailure : vesk::kStatusSuccess;
}

uint32_t AskFirmwareUpdate(vesk::VESK* transport, std::string* version) {
  vesk::FwuGetVersion command(transport);
  const uint32_t status = command.Execute(nullptr, 0);
  if (status == vesk::kStatusSuccess) {
    *version = ValueAfter(command.GetResponseText(), {"CodeVersion = "});
  }
  return status;
}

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
  uint64_t tookMs = 0;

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
  const uint64_t start = NowMs();
  a.connected = a.transport->Init();
  a.tookMs = NowMs() - start;
  Collect(collected.Lines(), &a);
  return a;
}

// The step of the device path at which an attempt that did not connect stopped.
enum class Stop { kDiscovery, kOpen, kDriverVersion, kConnect };

Stop StoppedAt(const Attempt& a) {
  if (a.Said("SetupDiGetClassDevs") || a.Said("Cannot find VESK device.")) return Stop::kDiscovery;
  if (a.Said("Cannot establish a handle to the VESK driver.")) return Stop::kOpen;
  if (a.Said("Failed to get VESK driver version.")) return Stop::kDriverVersion;
  return Stop::kConnect;
}

// A control request that ran out of time: the driver passed it on and nothing answered.
bool ControlTimedOut(const Attempt& a) {
  for (const std::string& e : a.errors) {
    if (StartsWith(e, "I/O control command (1460)")) return true;
  }
  return false;
}

const char* DiscoveryAdvice() {
  return SimulatedFirmware()
             ? "the profile's device has no VESK device interface with a detail (device.present, "
               "device.interfaces_without_detail, win32_faults)"
             : "no VESK device interface is present: install the VESK driver, and check in the "
               "Device Manager that the device is enabled";
}

// Access denied wants an administrator; a device that is gone by the time it is opened
// (unplugged, disabled, its driver restarting) wants a look at the Device Manager.
std::string OpenAdvice(const std::string& reason) {
  if (reason.find("(5)") != std::string::npos) {
    return "access is denied: run veskctl elevated (as Administrator)";
  }
  for (const char* code : {"(2)", "(3)", "(21)", "(433)", "(1167)"}) {
    if (reason.find(code) != std::string::npos) {
      return "the device vanished between its discovery and the open (disabled, removed or "
             "its driver restarting): check it in the Device Manager and run doctor again";
    }
  }
  return "another program may hold the device open; restart the VESK driver";
}

const char kDriverAdvice[] =
    "the driver does not answer its version request: reinstall the VESK driver";
const char kHungAdvice[] =
    "the firmware does not answer: it is hung or not running; restart the machine (a cold boot "
    "restarts the firmware)";

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
  return out;
}

// A device client's line as shown, with the client named where the line names another.
std::string Diagnostic(const std::string& error, const FirmwareClient& client) {
  std::string line = kErrorPrefix + error;
  if (&client != &kClients[0] && StartsWith(error, kConnectFailed)) {
    line +=
        std::string(" (said of the ") + client.name + ": the device client names every client so)";
  }
  return line;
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

  void Keep(const Attempt& a, const FirmwareClient& client) {
    for (const std::string& e : a.errors) diagnostics_.push_back(Diagnostic(e, client));
  }

  // The interface, the open and the driver's version: false when the device cannot be used.
  bool DevicePath(const Attempt& a) {
    Keep(a, kClients[0]);
    const Stop stop = a.connected ? Stop::kConnect : StoppedAt(a);
    const bool notFound = stop == Stop::kDiscovery;
    Check("device interface", !notFound, notFound ? Joined(a.errors) : "found", DiscoveryAdvice());
    if (notFound) return false;
    const char kOpen[] = "Cannot establish a handle to the VESK driver.";
    const bool openFailed = stop == Stop::kOpen;
    const std::string openReason = a.Reason(kOpen);
    Check("device open", !openFailed, openFailed ? openReason : "opened", OpenAdvice(openReason));
    if (openFailed) return false;
    const bool noVersion = stop == Stop::kDriverVersion;
    Check("driver version", !noVersion, noVersion ? Joined(a.errors) : a.driverVersion,
          ControlTimedOut(a) ? "the driver does not answer its version request in time: "
                               "restart the VESK driver or the machine"
                             : kDriverAdvice);
    return !noVersion;
  }

  void ClientChecks(const FirmwareClient& client, Attempt a) {
    if (&client != &kClients[0]) Keep(a, client);
    const std::string name = client.name;
    if (!a.connected) {
      ConnectFailed(client, a);
      return;
    }
    Check(name + " connect", true,
          "maximum message length " + std::to_string(a.transport->GetBufferSize()) + " bytes", "");
    std::string version;
    const uint64_t start = NowMs();
    CollectedOutput collected;
    const uint32_t status = client.ask(a.transport.get(), &version);
    Attempt exchange;
    Collect(collected.Lines(), &exchange);
    Keep(exchange, client);
    const uint64_t took = NowMs() - start;
    const bool ok = status == VESK_STATUS_SUCCESS;
    std::string detail = std::string(client.query) + (ok ? " answered in " : " failed after ") +
                         std::to_string(took) + " ms";
    if (!ok) detail += ": " + StatusText(status);
    if (!exchange.errors.empty()) detail += "; " + Joined(exchange.errors);
    Check(name + " round trip", ok, detail,
          "the firmware did not answer, or answered wrongly: restart the machine; if it "
          "persists, update the firmware");
    if (ok && version_.empty() && !version.empty()) version_ = version;
    vesk::VESK* raw = a.transport.release();
    vesk::DestroyClient(raw);
  }

  // A later attempt can stop before its connect too: each step says its own reason.
  void ConnectFailed(const FirmwareClient& client, const Attempt& a) {
    const std::string check = std::string(client.name) + " connect";
    std::vector<std::string> others;
    for (const std::string& e : a.errors) {
      if (!StartsWith(e, kConnectFailed)) others.push_back(e);
    }
    switch (StoppedAt(a)) {
      case Stop::kDiscovery:
        Check(check, false, "the VESK device interface was not found: " + Joined(a.errors),
              DiscoveryAdvice());
        return;
      case Stop::kOpen:
        Check(check, false, a.Reason("Cannot establish a handle to the VESK driver."),
              OpenAdvice(a.Reason("Cannot establish a handle to the VESK driver.")));
        return;
      case Stop::kDriverVersion:
        Check(check, false, Joined(a.errors), kDriverAdvice);
        return;
      case Stop::kConnect:
        break;
    }
    if (ControlTimedOut(a)) {
      Check(check, false,
            "the firmware does not answer: no answer to the " + std::string(client.name) +
                "'s connect request in " + std::to_string(a.tookMs) + " ms",
            kHungAdvice);
      return;
    }
    std::string detail = "the firmware refused the " + std::string(client.name) + "'s connect";
    if (!others.empty()) detail += "; " + Joined(others);
    Check(check, false, detail,
          "the firmware does not offer the " + std::string(client.name) +
              " or is not running: restart the machine (a cold boot restarts the firmware)");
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
    for (const std::string& e : a.errors) c.console.Message(Diagnostic(e, kClients[i]));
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
