// The report as metrics for the exporters' textfile collectors (`-o prometheus`). The
// exposition is written whole at the end, so that a collector never reads half a report;
// a run that ended before its report still says that it did not succeed.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tools/veskctl/console.h"
#include "tools/veskctl/prometheus.h"
#include "tools/veskctl/renderer.h"
#include "tools/veskctl/safe_file.h"

namespace veskctl {

namespace {

class PrometheusRenderer : public Renderer {
 public:
  PrometheusRenderer(Console& console, MetricSet set) : console_(console), set_(set) {}

  bool ReportOnly() const override { return true; }

  bool OutputToFile(const std::string& path, std::string* error) override {
    toFile_ = true;
    refused_ = file_.Create(path, false, error) != SafeFile::Created::kOk;
    return !refused_;
  }

  void Versions(const veskctl::Versions&) override {}
  void CommandList(const std::vector<ListedCommand>&) override {}
  void Result(const CommandResult& r) override { Section(r); }
  void BeginSections() override {}

  void Section(const CommandResult& r) override {
    MetricSection s;
    s.name = r.name;
    s.code = r.what.code;
    // Either way it did not run; which way tells a missing client from a firmware that hangs.
    s.available = r.asking != Asking::kUnavailable;
    s.asked = r.asking == Asking::kAsked;
    s.status = r.status;
    if (s.asked) {
      s.hasFirmwareStatus = FirmwareStatus(r, &s.firmwareStatus);
      if (r.status == 0) s.result = r.result;
    }
    s.hasHandle = r.what.item != nullptr;
    s.handle = r.what.itemValue;
    sections_.push_back(std::move(s));
  }

  void Raw(const RawExchange&) override {}
  void BeginChecks() override {}
  void Check(const DoctorCheck&) override {}
  void Diagnostics(const std::vector<std::string>&) override {}

  void End(int exitCode, const std::string&) override {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started_;
    const std::string text =
        PrometheusReport(sections_, sections_.empty() ? 0 : took.count(), exitCode == 0, set_);
    if (!toFile_) {
      console_.Write(text);
      return;
    }
    // A collector reads the old file until the new one is renamed over it whole. A file that
    // could not be created gets nothing, and nothing goes to standard output instead.
    std::string error;
    if (!refused_ && !file_.Commit(text, &error)) console_.OutputFailed(error);
  }

 private:
  Console& console_;
  const MetricSet set_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::vector<MetricSection> sections_;
  SafeFile file_;
  bool toFile_ = false;
  bool refused_ = false;
};

}  // namespace

std::unique_ptr<Renderer> MakePrometheusRenderer(Console& console) {
  return std::make_unique<PrometheusRenderer>(console, MetricSet::kAll);
}

std::unique_ptr<Renderer> MakePrometheusFleetRenderer(Console& console) {
  return std::make_unique<PrometheusRenderer>(console, MetricSet::kFleet);
}

}  // namespace veskctl
