// Every heap allocation made inside an export, failed in turn, once and from then on: as a
// throwing operator new, and as a nothrow new that returns null. Whatever runs out, the
// registry holds the catalogue's rows in one of its four shapes (none, the firmware-update
// row, the host-interface rows, or all), a failed Init holds nothing, and nothing made
// inside an export outlives DeInit.
//
// This program replaces the global allocation functions, so it is a test program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "sim/profile/load.h"
#include "tests/support/served_device.h"
#include "tests/support/statuses.h"

namespace {

// Counts allocations only while an export runs, and remembers the blocks made then, so that
// what is left after DeInit is what the library leaked.
struct Allocations {
  bool armed = false;
  uint64_t count = 0;
  uint64_t failAt = 0;  // 0: none fails
  bool fromThenOn = false;
  bool fired = false;

  static constexpr size_t kSlots = 1u << 16;
  void* live[kSlots] = {};
  size_t liveCount = 0;

  bool Fail() {
    if (!armed) return false;
    ++count;
    if (failAt == 0 || count < failAt || (count > failAt && !fromThenOn)) return false;
    fired = true;
    return true;
  }
  static size_t Slot(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) % kSlots; }
  void Remember(void* p) {
    if (!armed) return;
    for (size_t i = Slot(p), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n) {
      if (live[i] == nullptr) {
        live[i] = p;
        ++liveCount;
        return;
      }
    }
    std::abort();  // more live blocks than this test expects from the library
  }
  void Forget(void* p) {
    if (liveCount == 0 || p == nullptr) return;
    for (size_t i = Slot(p), n = 0; n < kSlots && live[i] != nullptr; i = (i + 1) % kSlots, ++n) {
      if (live[i] != p) continue;
      // Backward-shift deletion keeps every probe sequence unbroken.
      size_t hole = i;
      for (size_t j = (i + 1) % kSlots; live[j] != nullptr; j = (j + 1) % kSlots) {
        const size_t home = Slot(live[j]);
        const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
          live[hole] = live[j];
          hole = j;
        }
      }
      live[hole] = nullptr;
      --liveCount;
      return;
    }
  }
};

Allocations gAllocations;

void* Allocate(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) gAllocations.Remember(p);
  return p;
}

void Release(void* p) {
  gAllocations.Forget(p);
  std::free(p);
}

}  // namespace

void* operator new(size_t size) {
  if (gAllocations.Fail()) throw std::bad_alloc();
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return gAllocations.Fail() ? nullptr : Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return gAllocations.Fail() ? nullptr : Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, size_t) noexcept {
  Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Release(p);
}

namespace vesk {
namespace {

// Runs one export with the allocations counted.
template <typename Call>
uint32_t Armed(Call call) {
  gAllocations.armed = true;
  const uint32_t status = call();
  gAllocations.armed = false;
  return status;
}

// The registry as the exports show it must be one of the catalogue's four shapes.
void ExpectCatalogueShape() {
  const uint32_t count = VeskCommandGetNumOfSupportedCommands();
  std::vector<uint32_t> codes(count);
  std::vector<uint32_t> types(count);
  VeskCommandGetAllCommands(codes.data(), types.data(), count);
  std::vector<uint32_t> expected;
  if (count == kCatalogueSize || count == kHostInterfaceRows) {
    for (uint32_t i = 0; i < count; ++i) expected.push_back(kCatalogue[i].code);
  } else if (count == 1) {
    expected.push_back(CatalogueRow(Row::FwuGetVersion).code);
  }
  EXPECT_TRUE(count == 0 || count == 1 || count == kHostInterfaceRows || count == kCatalogueSize)
      << count;
  EXPECT_EQ(codes, expected);
}

class AllocationSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded before anything is counted: the profile lives as long as the process.
    device_ = sim::LoadProfile("builtin:default", nullptr);
    ASSERT_NE(device_, nullptr);
  }

  // Init, every query, one raw exchange, one single-call export, DeInit, on a machine of its
  // own. True when the allocation to fail was reached.
  bool RunOnce(uint64_t failAt, bool fromThenOn) {
    {
      test::ServedDevice served(device_);
      Session(served, failAt, fromThenOn);
    }
    // The stand-in's own bookkeeping is gone with it: what is left, the library kept.
    EXPECT_EQ(gAllocations.liveCount, 0u) << "blocks made inside an export outlive DeInit";
    return gAllocations.fired;
  }

  void Session(const test::ServedDevice& served, uint64_t failAt, bool fromThenOn) {
    gAllocations.count = 0;
    gAllocations.failAt = failAt;
    gAllocations.fromThenOn = fromThenOn;
    gAllocations.fired = false;

    const uint32_t init = Armed([] { return VeskCommandInit(); });
    EXPECT_TRUE(test::IsOneOf(init, {VESK_STATUS_SUCCESS, VESK_STATUS_FAILURE})) << init;
    ExpectCatalogueShape();
    if (init != VESK_STATUS_SUCCESS) {
      EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), 0u);
      EXPECT_EQ(served.machine().OpenHandles(), 0u) << "a failed Init holds no client";
    }
    std::vector<char> text(8192);
    for (const CatalogueEntry& row : kCatalogue) {
      if ((row.type & VESK_TYPE_CHANGES_CONFIGURATION) != 0) continue;
      const uint32_t status = Armed([&] {
        return VeskCommandInvoke(row.code, text.data(), static_cast<uint32_t>(text.size()));
      });
      EXPECT_TRUE(test::IsDocumentedStatus(status)) << row.name << ": " << status;
    }
    const uint8_t request[12] = {1, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
    uint8_t reply[64];
    uint32_t received = 0;
    const uint32_t raw =
        Armed([&] { return VeskCommandInvokeBuffer(request, 12, reply, 64, &received); });
    EXPECT_TRUE(
        test::IsOneOf(raw, {VESK_STATUS_SUCCESS, VESK_STATUS_NOTHING, VESK_STATUS_EXCHANGE_FAILED}))
        << raw;
    uint8_t record[525];
    const uint32_t single = Armed([&] { return GetCodeVersionsC(record); });
    EXPECT_TRUE(test::IsOneOf(single, {VESK_STATUS_SUCCESS, VESK_STATUS_FAILURE})) << single;
    if (single != VESK_STATUS_SUCCESS) {
      EXPECT_EQ(std::vector<uint8_t>(record, record + sizeof record),
                std::vector<uint8_t>(sizeof record, 0));
    }
    EXPECT_EQ(Armed([] { return VeskCommandDeInit(); }), VESK_STATUS_SUCCESS);

    served.ExpectNothingHeld();
  }

  std::shared_ptr<sim::Device> device_;
};

TEST_F(AllocationSweep, EveryAllocationOnceAndFromThenOn) {
  ASSERT_FALSE(RunOnce(0, false));
  for (const bool fromThenOn : {false, true}) {
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + (fromThenOn ? " from then on" : " once"));
      const bool fired = RunOnce(k, fromThenOn);
      if (::testing::Test::HasFailure() || !fired) break;  // past the last: the sweep is done
    }
  }
}

}  // namespace
}  // namespace vesk
