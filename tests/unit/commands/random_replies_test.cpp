// Random, truncated and mutated replies for every command of the catalogue. None may crash
// or trip the sanitizers, and a refused one must leave the stored response and its text
// exactly as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/status.h"
#include "protocol/wire.h"
#include "tests/support/scripted_transport.h"

namespace vesk {
namespace {

using test::Bytes;
using test::ReplyBuilder;
using test::ScriptedTransport;

// Beyond the capacity a reply must fail the exchange; a little past it is enough.
constexpr uint32_t kOverCapacity = 64;

struct Snapshot {
  uint32_t length;
  Bytes bytes;
  std::string text;
  bool operator==(const Snapshot& o) const {
    return length == o.length && bytes == o.bytes && text == o.text;
  }
};

class Fuzzer {
 public:
  Fuzzer(Row row, VESKCommand& command, ScriptedTransport& transport)
      : entry_(CatalogueRow(row)),
        command_(command),
        transport_(transport),
        rng_(0x5EED0000u + static_cast<uint32_t>(row)) {}

  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(rng_()); }
  uint32_t capacity() const { return entry_.capacity; }

  Bytes Random(uint32_t length) {
    Bytes b(length);
    for (uint8_t& x : b) x = Byte();
    return b;
  }

  // A reply whose header matches its length and code; the body is random from offset 16
  // on, and the status 0 half of the time unless given.
  ReplyBuilder Consistent(uint32_t length, bool randomBody = true, int64_t status = -1) {
    ReplyBuilder r(entry_.code, length);
    if (randomBody && length > 16) r.Raw(16, Random(length - 16));
    r.U8(0, Byte()).U8(1, Byte());
    const uint32_t s = status >= 0 ? static_cast<uint32_t>(status) : (Below(2) ? 0 : rng_());
    r.U32(12, s);
    return r;
  }

  // Feeds one reply and checks what it leaves behind; the status of the command.
  uint32_t Feed(const Bytes& reply) {
    const Snapshot before = Take();
    transport_.QueueReply(reply);
    const uint32_t status = command_.Execute(nullptr, 0);
    ++fed_;
    if (status != kStatusSuccess) {
      if (!(Take() == before)) Fail("refusal " + std::to_string(status) + " changed the response");
    } else {
      const std::string text = command_.GetResponseText();
      if (command_.GetResponseLength() > capacity()) Fail("stored more than the capacity");
      if (text.rfind("Status = ", 0) != 0) Fail("no status line first");
      // More than the status line: the command's own formatter read the reply.
      if (text.find('\n') + 1 < text.size()) ++formatted_;
    }
    return status;
  }

  // Accepted replies whose fields the command's formatter showed.
  uint32_t formatted() const { return formatted_; }
  int failures() const { return failures_; }
  const std::string& firstFailure() const { return firstFailure_; }

 private:
  Snapshot Take() {
    Snapshot s{command_.GetResponseLength(), Bytes(capacity()), command_.GetResponseText()};
    command_.GetResponseBuffer(s.bytes.data(), capacity());
    return s;
  }

  void Fail(const std::string& what) {
    if (failures_++ == 0) firstFailure_ = what + " at reply " + std::to_string(fed_);
  }

  const CatalogueEntry& entry_;
  VESKCommand& command_;
  ScriptedTransport& transport_;
  std::mt19937 rng_;
  int fed_ = 0;
  uint32_t formatted_ = 0;
  int failures_ = 0;
  std::string firstFailure_;
};

// Where a command's variable tail is announced: a count at countOffset of elements of
// elementSize bytes, at most maxCount of them, after the fixed part.
struct Tail {
  uint32_t countOffset;
  uint32_t elementSize;
  uint32_t maxCount;
};

// Probes the shape of the command's reply from outside, so that later replies reach its
// formatter with random content: the shortest zero reply accepted is the fixed part, and a
// count of 1 at the right offset accepts one more element. 0 when nothing is accepted.
uint32_t FindFixedPart(Fuzzer& f) {
  for (uint32_t length = 16; length <= f.capacity(); ++length) {
    if (f.Feed(f.Consistent(length, false, 0)) == kStatusSuccess) return length;
  }
  return 0;
}

bool FindTail(Fuzzer& f, uint32_t fixedPart, Tail* tail) {
  const uint32_t room = f.capacity() - fixedPart;
  for (uint32_t size = 1; size <= room; ++size) {
    if (room % size != 0) continue;
    for (uint32_t offset = 16; offset < fixedPart; ++offset) {
      if (f.Feed(f.Consistent(fixedPart + size, false, 0).U8(offset, 1)) == kStatusSuccess) {
        *tail = {offset, size, room / size};
        return true;
      }
    }
  }
  return false;
}

// A successful reply with count elements of random content; the count is written over the
// bytes up to the fixed part, whatever the width of the field.
ReplyBuilder WithTail(Fuzzer& f, uint32_t fixedPart, const Tail& t, uint32_t count) {
  ReplyBuilder r = f.Consistent(fixedPart + count * t.elementSize, true, 0);
  for (uint32_t i = 0; i < 4 && t.countOffset + i < fixedPart; ++i) {
    r.U8(t.countOffset + i, static_cast<uint8_t>(count >> (8 * i)));
  }
  return r;
}

// The firmware-update reply has no host-interface header: random bytes in each of its three
// layouts.
void FuzzFirmwareUpdate(Fuzzer& f) {
  for (int i = 0; i < 1500; ++i) {
    static const uint32_t kLayouts[] = {52, 48, 47};
    const uint32_t length = kLayouts[i % 3];
    Bytes reply = f.Random(length);
    // The leading value that marks a version record, and half of the time status 0, after
    // it in each layout.
    const uint32_t statusAt = length == 47 ? 1 : 4;
    if (f.Below(8) != 0) {
      if (length == 47) {
        reply[0] = 1;
      } else {
        StoreU32(reply.data(), 1);
      }
    }
    if (f.Below(2) != 0) StoreU32(reply.data() + statusAt, 0);
    f.Feed(reply);
  }
}

// What the probing found of a host-interface command's reply, and how many replies of
// random content its formatter showed.
struct HostInterfaceReach {
  uint32_t fixedPart = 0;
  bool hasFields = false;  // a zero reply shows more than its status
  bool hasTail = false;
  uint32_t formatted = 0;
};

HostInterfaceReach FuzzHostInterface(Fuzzer& f, uint32_t code) {
  const uint32_t capacity = f.capacity();
  // A consistent header over random bytes, then one fault in the header.
  for (int i = 0; i < 1000; ++i) {
    ReplyBuilder r = f.Consistent(12 + f.Below(capacity + kOverCapacity - 11));
    const uint32_t length = static_cast<uint32_t>(r.bytes().size());
    switch (i % 8) {
      case 0:
        r.Length(length - 12 + (f.Below(2) ? 1 : 0xFFFFFFFF));
        break;
      case 1:
        r.Length(f.Byte() | (static_cast<uint32_t>(f.Byte()) << 24));
        break;
      case 2:
        r.Code(code);
        break;
      case 3:
        r.Code(CatalogueRow(static_cast<Row>(f.Below(kHostInterfaceRows))).code | 0x00800000);
        break;
      case 4:
        r.U16(2, static_cast<uint16_t>(1 + f.Below(0xFFFF)));
        break;
      default:
        break;
    }
    Bytes bytes = r;
    // Cut short without fixing the header: the tail of a larger reply never arrived.
    if (i % 8 == 7 && !bytes.empty()) bytes.resize(f.Below(static_cast<uint32_t>(bytes.size())));
    f.Feed(bytes);
  }

  HostInterfaceReach reach;
  const uint32_t formattedBefore = f.formatted();
  reach.fixedPart = FindFixedPart(f);
  if (reach.fixedPart == 0) return reach;
  reach.hasFields = f.formatted() != formattedBefore;
  const uint32_t formattedAtStart = f.formatted();
  // The fixed part with random content: random enumerations, flags, texts and counts.
  for (int i = 0; i < 1000; ++i) f.Feed(f.Consistent(reach.fixedPart, true, f.Below(4) ? 0 : -1));
  // The zero reply with a few bytes changed: most of its structure stands, so that replies
  // whose texts and lists are walked reach their formatter too.
  for (int i = 0; i < 1000; ++i) {
    ReplyBuilder r = f.Consistent(reach.fixedPart, false, 0);
    for (uint32_t n = 1 + f.Below(4); n != 0; --n) {
      r.U8(16 + f.Below(reach.fixedPart - 16), f.Byte());
    }
    f.Feed(r);
  }
  Tail tail{};
  reach.hasTail = reach.fixedPart < capacity && FindTail(f, reach.fixedPart, &tail);
  if (!reach.hasTail) {
    reach.formatted = f.formatted() - formattedAtStart;
    return reach;
  }
  for (int i = 0; i < 1200; ++i) {
    ReplyBuilder r = WithTail(f, reach.fixedPart, tail, f.Below(tail.maxCount + 1));
    Bytes bytes = r;
    switch (i % 4) {
      case 1: {
        // Cut anywhere, the header made to match what is left.
        const uint32_t cut = 12 + f.Below(static_cast<uint32_t>(bytes.size()) - 11);
        bytes.resize(cut);
        ReplyBuilder fixed(code, cut);
        fixed.Raw(0, bytes).Length(cut - 12);
        bytes = fixed;
        break;
      }
      case 2:
        // More elements announced than the reply can hold.
        bytes = WithTail(f, reach.fixedPart, tail, tail.maxCount).bytes();
        bytes[tail.countOffset] = static_cast<uint8_t>(bytes[tail.countOffset] + 1 + f.Below(4));
        break;
      default:
        break;
    }
    f.Feed(bytes);
  }
  reach.formatted = f.formatted() - formattedAtStart;
  return reach;
}

class RandomReplies : public ::testing::TestWithParam<uint32_t> {};

// Every command of the catalogue: random, truncated and mutated replies never crash, never
// store more than the capacity, always render the status first, and a refused one leaves
// the stored response and its text exactly as they were.
TEST_P(RandomReplies, NeverBreakTheStoredResponse) {
  const Row row = static_cast<Row>(GetParam());
  test::CommandFixture fixture(row);
  ASSERT_TRUE(fixture.command) << "the library builds no command for this row";
  Fuzzer f(row, *fixture.command, fixture.transport);

  // Anything at all, header or not.
  for (int i = 0; i < 600; ++i) f.Feed(f.Random(f.Below(f.capacity() + kOverCapacity)));

  if (row == Row::FwuGetVersion) {
    FuzzFirmwareUpdate(f);
    EXPECT_GT(f.formatted(), 0u) << "no random version record was formatted";
  } else {
    const HostInterfaceReach reach = FuzzHostInterface(f, CatalogueRow(row).code);
    // The probing found the reply's shape: its fixed part, and a tail wherever the
    // capacity leaves room for one; and replies of random content reached the formatter of
    // every command that shows more than a status.
    ASSERT_NE(reach.fixedPart, 0u) << "no well-formed zero reply was accepted";
    EXPECT_EQ(reach.hasTail, reach.fixedPart < f.capacity()) << "fixed part " << reach.fixedPart;
    if (reach.hasFields) {
      EXPECT_GT(reach.formatted, 0u) << "no reply of random content was formatted";
    }
  }
  EXPECT_EQ(f.failures(), 0) << f.firstFailure();
}

std::string RowName(const ::testing::TestParamInfo<uint32_t>& info) {
  std::string name = kCatalogue[info.param].name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(CatalogueRows, RandomReplies, ::testing::Range(0u, kCatalogueSize),
                         RowName);

}  // namespace
}  // namespace vesk
