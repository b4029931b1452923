// What the library allocates, counted by a replaced operator new: per command on its
// firmware, the first Invoke and each warm Invoke and raw exchange after it; and the
// process's live heap over many invocations. Allocations made inside the platform's calls
// (the simulated device, the stand-in) are not the library's and are not counted; the live
// heap is the whole process's.
//
//   vesk_invoke_memory allocations [--check]   the table; --check: exit 1 unless every warm
//                                               call allocates nothing
//   vesk_invoke_memory flat N [--check]        N invocations, every command in turn; --check:
//                                               exit 1 if the live heap grew
//
// Run by bench/invoke_memory.py (`make bench`), with vesk_session_cycles under valgrind.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "bench/bench_commands.h"
#include "platform/win32_api.h"
#include "protocol/catalogue.h"
#include "sim/profile/load.h"
#include "sim/profile/process_device.h"
#include "startup/version_detection.h"

namespace {

struct Heap {
  bool counting = false;
  int paused = 0;
  uint64_t allocations = 0;
  uint64_t bytes = 0;
  // The whole process's, counting and paused or not.
  int64_t live = 0;
};

Heap gHeap;

void* Take(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) return nullptr;
  const size_t usable = malloc_usable_size(p);
  gHeap.live += static_cast<int64_t>(usable);
  if (gHeap.counting && gHeap.paused == 0) {
    ++gHeap.allocations;
    gHeap.bytes += size;
  }
  return p;
}

void Give(void* p) {
  if (p == nullptr) return;
  gHeap.live -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t size) {
  void* p = Take(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Take(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Take(size);
}
void operator delete(void* p) noexcept {
  Give(p);
}
void operator delete[](void* p) noexcept {
  Give(p);
}
void operator delete(void* p, size_t) noexcept {
  Give(p);
}
void operator delete[](void* p, size_t) noexcept {
  Give(p);
}

namespace {

using vesk::bench::Bytes;

// The call list's types (and, on Windows, its macros) are named unqualified.
using namespace vesk::win32;

// In front of the platform: what happens inside a Win32 call is the platform's.
class PausingWin32 : public ForwardingWin32 {
 public:
  using ForwardingWin32::ForwardingWin32;

#define VESK_PAUSED_CALL(Ret, Name, Params, Args, Failure, Releases) \
  Ret Name Params override {                                         \
    Pause pause;                                                     \
    return inner().Name Args;                                        \
  }
  VESK_WIN32_CALLS(VESK_PAUSED_CALL)
#undef VESK_PAUSED_CALL

 private:
  struct Pause {
    Pause() { ++gHeap.paused; }
    ~Pause() { --gHeap.paused; }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
  };
};

struct Count {
  uint64_t allocations;
  uint64_t bytes;
};

template <typename Call>
Count Counted(Call call) {
  gHeap.allocations = 0;
  gHeap.bytes = 0;
  gHeap.counting = true;
  call();
  gHeap.counting = false;
  return {gHeap.allocations, gHeap.bytes};
}

constexpr int kWarmCalls = 100;

bool Allocations(bool check) {
  PausingWin32 seam(vesk::win32::PlatformApi());
  vesk::win32::ScopedApiOverride use(seam);
  bool ok = true;
  std::printf("| command | first Invoke | warm Invoke | warm InvokeBuffer |\n");
  std::printf("|---|---:|---:|---:|\n");
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    vesk::sim::ScopedDevice device(vesk::bench::LoadFor(e));
    if (!vesk::bench::InitFor(e)) return false;
    const Bytes parameter = vesk::bench::ParameterOf(e);
    const Bytes request = vesk::bench::RequestOf(e, parameter);
    std::vector<char> text(vesk::bench::kTextBufferSize);
    Bytes reply(e.capacity);
    uint32_t failed = 0;
    // A raw exchange first, so that the first Invoke's count is the command's own.
    failed += vesk::bench::Exchange(request, reply) != 0;
    const Count first =
        Counted([&] { failed += vesk::bench::Invoke(e, parameter, text.data()) != 0; });
    const Count invoke = Counted([&] {
      for (int i = 0; i < kWarmCalls; ++i) {
        failed += vesk::bench::Invoke(e, parameter, text.data()) != 0;
      }
    });
    const Count raw = Counted([&] {
      for (int i = 0; i < kWarmCalls; ++i) failed += vesk::bench::Exchange(request, reply) != 0;
    });
    VeskCommandDeInit();
    std::printf("| %s | %llu (%llu bytes) | %g | %g |\n", vesk::bench::Label(e).c_str(),
                static_cast<unsigned long long>(first.allocations),
                static_cast<unsigned long long>(first.bytes),
                static_cast<double>(invoke.allocations) / kWarmCalls,
                static_cast<double>(raw.allocations) / kWarmCalls);
    if (failed != 0) {
      std::fprintf(stderr, "%s: %u calls failed\n", e.name, failed);
      ok = false;
    }
    if (check && (invoke.allocations != 0 || raw.allocations != 0)) ok = false;
  }
  return ok;
}

bool Flat(uint64_t total, bool check) {
  vesk::sim::ScopedDevice device(vesk::sim::LoadProfile("builtin:default", nullptr));
  vesk::ForgetDetectedVersion();
  if (VeskCommandInit() != VESK_STATUS_SUCCESS) {
    std::fprintf(stderr, "no simulated firmware\n");
    return false;
  }
  std::vector<Bytes> parameters;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    parameters.push_back(vesk::bench::ParameterOf(e));
  }
  std::vector<char> text(vesk::bench::kTextBufferSize);
  // Every command in turn, the three that 6.x masks out among them (they answer 2066).
  auto round = [&](uint64_t* calls) {
    for (uint32_t i = 0; i < vesk::kCatalogueSize && *calls < total; ++i, ++*calls) {
      vesk::bench::Invoke(vesk::kCatalogue[i], parameters[i], text.data());
    }
  };
  uint64_t calls = 0;
  round(&calls);  // the first calls make what the library keeps
  const int64_t start = gHeap.live;
  int64_t highest = start;
  int64_t lowest = start;
  const uint64_t step = total / 10 != 0 ? total / 10 : 1;
  std::printf("| invocations | live heap (bytes) |\n|---:|---:|\n");
  std::printf("| %llu | %lld |\n", static_cast<unsigned long long>(calls),
              static_cast<long long>(start));
  for (uint64_t next = step; calls < total; next += step) {
    while (calls < next && calls < total) round(&calls);
    if (gHeap.live > highest) highest = gHeap.live;
    if (gHeap.live < lowest) lowest = gHeap.live;
    std::printf("| %llu | %lld |\n", static_cast<unsigned long long>(calls),
                static_cast<long long>(gHeap.live));
  }
  VeskCommandDeInit();
  std::printf("\ngrowth %lld bytes over %llu invocations (between rounds: %lld to %lld)\n",
              static_cast<long long>(highest - start), static_cast<unsigned long long>(calls),
              static_cast<long long>(lowest), static_cast<long long>(highest));
  return !check || highest == start;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool check = argc > 2 && std::strcmp(argv[argc - 1], "--check") == 0;
  if (mode == "allocations") return Allocations(check) ? 0 : 1;
  if (mode == "flat" && argc > 2) return Flat(std::strtoull(argv[2], nullptr, 10), check) ? 0 : 1;
  std::fprintf(stderr, "usage: %s allocations [--check] | flat N [--check]\n", argv[0]);
  return 2;
}
