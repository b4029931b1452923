// What the library's own work costs on top of one raw exchange: for every host-interface
// command, VeskCommandInvoke against VeskCommandInvokeBuffer carrying the same reply from
// the simulated device. Run by hand (docs/performance.md): build/release/bench/vesk_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <VeskCommands.h>

#include "bench/bench_commands.h"
#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/version_mask.h"
#include "sim/device.h"
#include "sim/profile/load.h"
#include "sim/profile/process_device.h"
#include "sim/text/hex.h"

namespace {

using vesk::bench::Bytes;
using vesk::bench::kTextBufferSize;
using vesk::bench::Label;
using vesk::bench::ParameterOf;
using vesk::bench::RequestOf;

struct Sample {
  const vesk::CatalogueEntry* entry;
  Bytes parameter;  // empty: the command runs without one
  Bytes request;
  Bytes reply;
};

std::string Hex(const Bytes& bytes) {
  return vesk::sim::FormatHex(bytes);
}

// The reply each built-in firmware gives to each command's request; later profiles fill
// the commands that the default firmware's version does not offer.
std::vector<Sample> CollectReplies() {
  std::map<uint32_t, Sample> found;
  for (const std::string& name : vesk::sim::BuiltinProfileNames()) {
    std::string error;
    vesk::sim::ScopedDevice device(vesk::sim::LoadProfile("builtin:" + name, &error));
    if (VeskCommandInit() != 0) continue;
    for (uint32_t i = 0; i < vesk::kHostInterfaceRows; ++i) {
      const vesk::CatalogueEntry& e = vesk::kCatalogue[i];
      if (found.count(e.code) != 0) continue;
      const Bytes parameter = ParameterOf(e);
      const Bytes request = RequestOf(e, parameter);
      Bytes reply(e.capacity);
      uint32_t received = 0;
      if (VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()),
                                  reply.data(), e.capacity, &received) == 0) {
        reply.resize(received);
        found[e.code] = Sample{&e, parameter, request, reply};
      } else {
        // A command this firmware does not offer goes unanswered, and the failed exchange
        // closes the client: start again with a fresh one for the rows that follow.
        VeskCommandDeInit();
        if (VeskCommandInit() != 0) break;
      }
    }
    VeskCommandDeInit();
  }
  std::vector<Sample> samples;
  for (uint32_t i = 0; i < vesk::kHostInterfaceRows; ++i) {
    auto it = found.find(vesk::kCatalogue[i].code);
    if (it != found.end()) {
      samples.push_back(it->second);
    } else {
      std::fprintf(stderr, "no built-in firmware answers %s\n", vesk::kCatalogue[i].name);
    }
  }
  return samples;
}

// A device that answers every sampled request with its recorded reply, byte for byte, and
// has no model behind the rules.
std::shared_ptr<vesk::sim::Device> RawReplyDevice(const std::vector<Sample>& samples) {
  std::string rules;
  for (const Sample& s : samples) {
    if (!rules.empty()) rules += ",";
    rules += "{\"request\":\"" + Hex(s.request) + "\",\"exact\":true,\"reply\":\"" + Hex(s.reply) +
             "\"}";
  }
  const std::string json =
      "{\"device\":{\"present\":true},\"clients\":{"
      "\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\":{\"max_message_length\":4096,\"replies\":[" +
      rules + "]}}}";
  std::string error;
  auto device = vesk::sim::LoadProfileText(json, "bench", &error);
  if (!device) std::fprintf(stderr, "bench profile: %s\n", error.c_str());
  return device;
}

bool Invoke(const Sample& s, std::string& text) {
  const Bytes& p = s.parameter;
  const uint32_t status = p.empty()
                              ? VeskCommandInvoke(s.entry->code, &text[0], kTextBufferSize)
                              : VeskCommandInvokeParam(s.entry->code, &text[0], kTextBufferSize,
                                                       p.data(), static_cast<uint32_t>(p.size()));
  benchmark::DoNotOptimize(text.data());
  return status == 0;
}

bool Exchange(const Sample& s, Bytes& reply) {
  uint32_t received = 0;
  const uint32_t status =
      VeskCommandInvokeBuffer(s.request.data(), static_cast<uint32_t>(s.request.size()),
                              reply.data(), s.entry->capacity, &received);
  benchmark::DoNotOptimize(reply.data());
  return status == 0;
}

// Both calls of one command, in alternating batches a fraction of a millisecond apart: on a
// shared machine the speed drifts over seconds, and timing the two sides in separate runs
// made the ratio wander by a factor of two.
void BM_Command(benchmark::State& state, const Sample* sample) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBatch = 16;
  std::string text(kTextBufferSize, '\0');
  Bytes reply(sample->entry->capacity);
  std::chrono::nanoseconds invoke{0};
  std::chrono::nanoseconds raw{0};
  int64_t calls = 0;
  bool invokeFirst = true;
  for (auto _ : state) {
    bool ok = true;
    for (int side = 0; side < 2; ++side) {
      const bool timingInvoke = (side == 0) == invokeFirst;
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kBatch; ++i) {
        ok = (timingInvoke ? Invoke(*sample, text) : Exchange(*sample, reply)) && ok;
      }
      (timingInvoke ? invoke : raw) += Clock::now() - start;
    }
    if (!ok) {
      state.SkipWithError("a call failed");
      break;
    }
    invokeFirst = !invokeFirst;
    calls += kBatch;
  }
  if (calls == 0) return;
  state.counters["invoke_ns"] = static_cast<double>(invoke.count()) / static_cast<double>(calls);
  state.counters["raw_ns"] = static_cast<double>(raw.count()) / static_cast<double>(calls);
  state.counters["ratio"] =
      static_cast<double>(invoke.count()) / static_cast<double>(raw.count() == 0 ? 1 : raw.count());
}

// Prints, after the usual table, each command's two times and their ratio. With
// --benchmark_repetitions the medians are shown, otherwise the single runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      Times& t = (median ? median_ : single_)[r.run_name.str()];
      t.invoke = Counter(r, "invoke_ns");
      t.raw = Counter(r, "raw_ns");
      t.ratio = Counter(r, "ratio");
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The number of commands over the goal.
  int PrintRatios(const std::vector<Sample>& samples) const {
    int over = 0;
    std::printf("\n%-38s %10s %10s %7s\n", "command", "invoke ns", "raw ns", "ratio");
    for (const Sample& s : samples) {
      const std::string label = Label(*s.entry);
      const Times* t = Find(label);
      if (t == nullptr) continue;
      const double goal = vesk::bench::RatioBound(*s.entry);
      if (t->ratio > goal) ++over;
      std::printf("%-38s %10.0f %10.0f %7.2f%s\n", label.c_str(), t->invoke, t->raw, t->ratio,
                  t->ratio > goal ? "  over goal" : "");
    }
    if (over != 0) std::printf("%d command(s) over their goal\n", over);
    return over;
  }

 private:
  struct Times {
    double invoke = 0;
    double raw = 0;
    double ratio = 0;
  };

  static double Counter(const Run& r, const char* name) {
    auto it = r.counters.find(name);
    return it == r.counters.end() ? 0 : static_cast<double>(it->second);
  }
  const Times* Find(const std::string& name) const {
    auto m = median_.find(name);
    if (m != median_.end()) return &m->second;
    auto s = single_.find(name);
    return s != single_.end() ? &s->second : nullptr;
  }

  std::map<std::string, Times> single_;  // the last run of each command
  std::map<std::string, Times> median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::vector<Sample> samples = CollectReplies();
  vesk::sim::ScopedDevice device(RawReplyDevice(samples));
  if (VeskCommandInit() != 0) {
    std::fprintf(stderr, "no simulated firmware\n");
    return 1;
  }
  // Gate nothing: the point is the cost of each command, whatever its firmware version.
  vesk::detectedVersion.mask = vesk::kAnyVersionMask;
  for (const Sample& s : samples) {
    const std::string label = Label(*s.entry);
    benchmark::RegisterBenchmark(label.c_str(), BM_Command, &s);
  }
  // Colours only on a terminal, so that a table piped into a file stays plain.
  RatioReporter reporter(isatty(fileno(stdout)) != 0);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(samples);
  VeskCommandDeInit();
  benchmark::Shutdown();
  return 0;
}
