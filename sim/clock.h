// The time of the simulated machine: what a wait of the stand-in spends, and what a
// firmware's delay costs. Virtual unless VESK_SIM_CLOCK is "real", so that a twenty-second
// time-out costs a test nothing and still shows on the clock.
#pragma once

#include <cstdint>

namespace vesk::sim {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the clock began.
  virtual uint64_t NowMs() const = 0;
  // Lets milliseconds pass: a virtual clock moves on, a real one sleeps.
  virtual void Pass(uint32_t milliseconds) = 0;
};

class VirtualClock : public Clock {
 public:
  uint64_t NowMs() const override { return now_; }
  void Pass(uint32_t milliseconds) override { now_ += milliseconds; }

 private:
  uint64_t now_ = 0;
};

// The process's clock, or the one a ScopedClock put in its place.
Clock& SimClock();

class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace vesk::sim
