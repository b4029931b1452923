// veskctl: the diagnostic tool over the library's exported functions. This file wires the
// command line to a subcommand, a renderer, the device and the capture; each subcommand
// lives in its own file.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include <VeskCommands.h>

#include "tools/veskctl/capture.h"
#include "tools/veskctl/cli.h"
#include "tools/veskctl/console.h"
#include "tools/veskctl/device_choice.h"
#include "tools/veskctl/doctor.h"
#include "tools/veskctl/renderer.h"
#include "tools/veskctl/safe_file.h"
#include "tools/veskctl/standard_streams.h"
#include "tools/veskctl/subcommand.h"
#include "transport/unanswered.h"

namespace veskctl {
namespace {

class Tool {
 public:
  explicit Tool(const StandardStreams& streams) {
    if (streams.outputClosed) console_.OutputWasClosed();
  }
  int Main(int argc, char** argv);

 private:
  // Ends the output: the renderer's end, the final flush.
  int Finish(int exitCode);
  // The capture's name, refused before anything is done when it is no file to write.
  int CheckCapture(const Subcommand& sub);
  int Fail(int exitCode, const std::string& message);
  int RunWithDevice(const Subcommand& sub);
  // The capture of a run that wrote its whole output; its exit code, or exitCode.
  int StoreCapture(int exitCode);
  void PlaceCapture(int* exitCode);
  // --verbose: the device client's own words on the clients the session lacks.
  void Explain();

  Options o_;
  std::unique_ptr<Cli> cli_;
  Console console_{stdout, stderr, true};
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Context> context_;
  SafeFile captureFile_;
  std::unique_ptr<CaptureSession> capture_;
  bool captureWritten_ = false;
  // Help is text in every form: no renderer's end follows it.
  bool helpOnly_ = false;
};

int Tool::Fail(int exitCode, const std::string& message) {
  return context_->Fail(exitCode, message);
}

int Tool::Finish(int exitCode) {
  // A command line that was refused ran nothing: a form made for a report (metrics) has
  // nothing true to say about it, and a collector keeps whatever stands on standard output.
  const bool refused = exitCode == kExitUsage && renderer_->ReportOnly();
  if (!helpOnly_ && !refused) renderer_->End(exitCode, context_->errorMessage);
  if (!console_.Flush()) {
    console_.Message("output could not be written: " + console_.outputError());
    captureFile_.Discard();
    return kExitOutputFailed;
  }
  PlaceCapture(&exitCode);
  return exitCode;
}

int Tool::StoreCapture(int exitCode) {
  if (!capture_) return exitCode;
  if (exitCode == kExitNoDevice) {
    captureFile_.Discard();
    console_.Message("nothing to capture: no device answered; " + ShownPath(o_.capture) +
                     " was not written");
    return exitCode;
  }
  // Only a run whose output is all out keeps its capture: one cut short by its reader
  // would replace a good file with half a run.
  if ((exitCode != kExitSuccess && exitCode != kExitCommandFailed) || !console_.Flush()) {
    captureFile_.Discard();
    return exitCode;
  }
  std::string text, error;
  if (capture_->log().incomplete()) {
    error = ShownPath(o_.capture) + ": not written, the recording ran out of memory";
  } else {
    try {
      text = capture_->ProfileText();
    } catch (const std::exception& e) {
      error = ShownPath(o_.capture) + ": " + e.what();
    }
  }
  if (text.empty() || !captureFile_.Write(text, &error)) {
    captureFile_.Discard();
    return Fail(kExitCaptureFailed, "cannot write the capture: " + error);
  }
  captureWritten_ = true;
  return exitCode;
}

void Tool::PlaceCapture(int* exitCode) {
  if (!captureWritten_) return;
  std::string error;
  if (!captureFile_.Place(&error)) {
    // The document has ended by now; standard error and the exit code say it.
    console_.Message("cannot write the capture: " + error);
    *exitCode = kExitCaptureFailed;
    return;
  }
  context_->Note("capture written to " + ShownPath(o_.capture) +
                 (capture_->log().maskedReplies() != 0 ? " (secrets masked)" : ""));
}

void Tool::Explain() {
  if (!o_.verbose) return;
  if (capture_) capture_->Pause(true);
  ExplainMissingClients(*context_);
  if (capture_) capture_->Pause(false);
}

int Tool::RunWithDevice(const Subcommand& sub) {
  std::string error, note;
  if (!ChooseDevice(o_.profile, &error, &note)) return Fail(kExitNoDevice, error);
  if (!note.empty()) context_->Note(note);

  // The capture's file exists before anything is sent, so that a name that cannot be written
  // costs nothing; its secrets, when it keeps them, are for its owner alone.
  if (!o_.capture.empty() && sub.device == DeviceUse::kSession) {
    const SafeFile::Created created = captureFile_.Create(o_.capture, o_.showSecrets, &error);
    if (created != SafeFile::Created::kOk) {
      return Fail(created == SafeFile::Created::kRefused ? kExitUsage : kExitCaptureFailed,
                  "cannot write the capture: " + error);
    }
    capture_ = std::make_unique<CaptureSession>(o_.showSecrets);
  }
  if (o_.showSecrets) {
    console_.Message(
        "warning: --show-secrets prints the account password and the authorisation code "
        "in the clear" +
        std::string(capture_ ? ", and the capture keeps them" : ""));
  }
  if (sub.device == DeviceUse::kOwn) {
    if (!o_.capture.empty())
      context_->Note("a capture records a session; " + ShownPath(o_.capture) + " was not written");
    return sub.run(*context_);
  }

  int exitCode = kExitSuccess;
  if (VeskCommandInit() != VESK_STATUS_SUCCESS) {
    exitCode = Fail(kExitNoDevice,
                    vesk::LastWatchSawNoConnectAnswer()
                        ? "no firmware client: the firmware does not answer (its connect "
                          "request ran out of time; veskctl doctor says more)"
                    : SimulatedFirmware() ? "no VESK device or firmware client: the simulated "
                                            "device does not answer"
                                          : "no VESK device or firmware client: is the VESK "
                                            "driver installed?");
    Explain();
  } else {
    Explain();
    exitCode = sub.run(*context_);
    VeskCommandDeInit();
  }
  return StoreCapture(exitCode);
}

int Tool::CheckCapture(const Subcommand& sub) {
  if (cli_->app.get_option("--capture")->count() == 0 || sub.device == DeviceUse::kNone) {
    return kExitSuccess;
  }
  std::string reason;
  if (o_.capture.empty()) return Fail(kExitUsage, "--capture: FILE is empty");
  if (sub.device == DeviceUse::kSession && !CheckTarget(o_.capture, &reason)) {
    return Fail(kExitUsage, "cannot write the capture: " + ShownPath(o_.capture) + ": " + reason +
                                "; a capture is written to a new name or a regular file");
  }
  return kExitSuccess;
}

int Tool::Main(int argc, char** argv) {
  cli_ = BuildCli(&o_, SimulatedFirmware());
  CLI::App& app = cli_->app;
  app.require_subcommand(0, 1);
  const ArgumentScan scan = ScanArguments(app, argc, argv);
  bool helpAsked = false;
  std::string parseError;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    helpAsked = true;
  } catch (const CLI::ParseError& e) {
    o_.output = scan.json ? "json" : OutputForms()[0];
    bool known = scan.firstWord.empty();
    for (const CLI::App* sub : Subcommands(app)) known = known || sub->get_name() == scan.firstWord;
    parseError = !known && !scan.unknownOptionFirst
                     ? "unknown subcommand '" + scan.firstWord + "': the subcommands are " +
                           SubcommandNames(app) + " (see veskctl --help)"
                     : std::string(e.what()) + " (see veskctl --help)";
  }
  renderer_ = MakeRenderer(o_.output, console_);
  if (!renderer_) renderer_ = MakeRenderer(OutputForms()[0], console_);
  context_.reset(new Context{o_, *cli_, console_, *renderer_, {}, {}, {}, {}, {}});
  if (helpAsked) {
    helpOnly_ = true;
    console_.Write(app.help());
    return Finish(kExitSuccess);
  }
  if (!parseError.empty()) return Finish(Fail(kExitUsage, parseError));
  if (cli_->help->parsed()) {
    const int helped = Help(*context_);
    helpOnly_ = helped == kExitSuccess;
    return Finish(helped);
  }
  if (renderer_->ReportOnly() && (o_.version || !cli_->report->parsed())) {
    return Finish(Fail(kExitUsage, "-o " + o_.output + " goes with report only"));
  }
  if (o_.version) {
    renderer_->Versions(CollectVersions());
    return Finish(kExitSuccess);
  }
  const Subcommand* chosen = nullptr;
  for (const Subcommand& sub : SubcommandTable()) {
    if (((*cli_).*(sub.app))->parsed()) chosen = &sub;
  }
  if (chosen == nullptr) {
    return Finish(Fail(
        kExitUsage, "a subcommand is required: " + SubcommandNames(app) + " (see veskctl --help)"));
  }
  // Everything that can be refused without the device is refused before it is touched.
  if (chosen->check != nullptr) {
    const int checked = chosen->check(*context_);
    if (checked != kExitSuccess) return Finish(checked);
  }
  const int captureChecked = CheckCapture(*chosen);
  if (captureChecked != kExitSuccess) return Finish(captureChecked);
  if (chosen->device == DeviceUse::kNone) return Finish(chosen->run(*context_));
  return Finish(RunWithDevice(*chosen));
}

}  // namespace
}  // namespace veskctl

int main(int argc, char** argv) {
  // Before anything is opened, so that no file of the tool's becomes its standard output.
  const veskctl::StandardStreams streams = veskctl::OpenStandardStreams();
#if !defined(_WIN32)
  // A reader that went away is an output failure like any other (exit 4), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    veskctl::Tool tool(streams);
    return tool.Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veskctl: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "veskctl: internal error\n");
  }
  return veskctl::kExitCommandFailed;
}
