#include "sim/clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vesk::sim {

namespace {

class RealClock : public Clock {
 public:
  uint64_t NowMs() const override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
  }
  void Pass(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

Clock* gOverride = nullptr;

Clock& ProcessClock() {
  static VirtualClock virtualClock;
  static RealClock realClock;
  static Clock* chosen = [] {
    const char* kind = std::getenv("VESK_SIM_CLOCK");
    return kind != nullptr && std::strcmp(kind, "real") == 0 ? static_cast<Clock*>(&realClock)
                                                             : &virtualClock;
  }();
  return *chosen;
}

}  // namespace

Clock& SimClock() {
  return gOverride != nullptr ? *gOverride : ProcessClock();
}

ScopedClock::ScopedClock(Clock& clock) : previous_(gOverride) {
  gOverride = &clock;
}

ScopedClock::~ScopedClock() {
  gOverride = previous_;
}

}  // namespace vesk::sim
