// The simulated firmware device: what the portable platform layer serves at the VESK
// interface class when no real driver is there. It knows nothing of handles or overlapped
// I/O; it only decides what each request gets back.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk::win32 {
class Win32FaultScript;
}  // namespace vesk::win32

namespace vesk::sim {

using Bytes = std::vector<uint8_t>;

// How one message written to a connected client ends: its write, and what the read after it
// gets. The device's answers, the reply rules' faults and a capture all say it this way.
//
// X(name, the reply rules' fault name ("" for none), written whole, carries the firmware's
//   answer)
// An end that carries the firmware's answer has its reply bytes: a reply rule may give them
// beside its fault, else the firmware model answers as usual; the profile code reads this
// column, so such a fault needs no code there.
// clang-format off
#define VESK_MESSAGE_ENDS(X)                                                                    \
  /* The next read completes with the reply.                                               */ \
  X(kReply, "", true, true)                                                                     \
  /* The next read never completes.                                                        */ \
  X(kReadTimeout, "timeout", true, false)                                                       \
  /* The next read completes with 0 bytes.                                                 */ \
  X(kReadEmpty, "empty_read", true, false)                                                      \
  /* The next read cannot be started, and a non-empty reply stays queued for the read      */ \
  /* after it, as the firmware's answer does in a driver.                                  */ \
  X(kReadError, "read_error", true, true)                                                       \
  /* The write never completes.                                                            */ \
  X(kWriteTimeout, "write_timeout", false, false)                                               \
  /* The write cannot be started.                                                          */ \
  X(kWriteError, "write_error", false, false)                                                   \
  /* One byte fewer is written: the firmware never saw a whole message.                    */ \
  X(kWriteShort, "short_write", false, false)
// clang-format on

enum class MessageEnd {
#define VESK_MESSAGE_END_ENUM(Name, FaultName, WrittenWhole, CarriesAnswer) Name,
  VESK_MESSAGE_ENDS(VESK_MESSAGE_END_ENUM)
#undef VESK_MESSAGE_END_ENUM
};

#define VESK_MESSAGE_END_COUNT(Name, FaultName, WrittenWhole, CarriesAnswer) +1
constexpr uint8_t kMessageEndCount = 0 VESK_MESSAGE_ENDS(VESK_MESSAGE_END_COUNT);
#undef VESK_MESSAGE_END_COUNT

inline bool WrittenWhole(MessageEnd end) {
  switch (end) {
#define VESK_MESSAGE_END_WHOLE(Name, FaultName, WrittenWhole, CarriesAnswer) \
  case MessageEnd::Name:                                                     \
    return WrittenWhole;
    VESK_MESSAGE_ENDS(VESK_MESSAGE_END_WHOLE)
#undef VESK_MESSAGE_END_WHOLE
  }
  return false;
}

inline bool CarriesAnswer(MessageEnd end) {
  switch (end) {
#define VESK_MESSAGE_END_ANSWER(Name, FaultName, WrittenWhole, CarriesAnswer) \
  case MessageEnd::Name:                                                      \
    return CarriesAnswer;
    VESK_MESSAGE_ENDS(VESK_MESSAGE_END_ANSWER)
#undef VESK_MESSAGE_END_ANSWER
  }
  return false;
}

struct Exchange {
  MessageEnd outcome = MessageEnd::kReadTimeout;
  Bytes reply;
  // How long after the write the read's answer arrives, on the stand-in's clock.
  uint32_t delayMs = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  // Whether any interface of the VESK class is present.
  virtual bool Present() const = 0;
  // How many interfaces whose detail cannot be fetched come before the working one.
  virtual uint32_t InterfacesWithoutDetail() const = 0;
  // Whether opening the device path fails.
  virtual bool OpenFails() const = 0;
  // The bytes the driver-version control request returns (normally 5).
  virtual Bytes DriverVersionReply() const = 0;
  // The bytes the connect control request returns for the 16-byte client GUID (normally 5:
  // the maximum message length and one spare byte); empty for a client the device lacks.
  virtual Bytes ConnectReply(const uint8_t* guid) = 0;
  // One whole message written on a connection to the client with this 16-byte GUID.
  virtual Exchange Transfer(const uint8_t* guid, const uint8_t* request, uint32_t length) = 0;
  // The Win32 calls that fail while this device is served (counted from its loading), or
  // null for none.
  virtual win32::Win32FaultScript* Win32Faults() { return nullptr; }
  // A discovery of the device has begun: a connection attempt starts.
  virtual void Discovered() {}
  // Whether the firmware has stopped answering: connect requests never complete then.
  virtual bool Stopped() const { return false; }
  // A wait on an operation for the client (a 16-byte GUID) ran out after milliseconds.
  virtual void WaitRanOut(const uint8_t* /*guid*/, uint32_t /*milliseconds*/) {}
};

}  // namespace vesk::sim
