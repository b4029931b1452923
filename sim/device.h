// The simulated firmware device: what the portable platform layer serves at the VESK
// interface class when no real driver is there. It knows nothing of handles or overlapped
// I/O; it only decides what each request gets back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::win32 {
class Win32FaultScript;
}  // namespace vesk::win32

namespace vesk::sim {

using Bytes = std::vector<uint8_t>;

// How the device answers one message written to a connected client.
struct Exchange {
  enum class Write {
    kComplete,  // all bytes written
    kShort,     // one byte fewer written
    kTimeout,   // the write never completes
    kError,     // the write cannot be started
  };
  enum class Read {
    kReply,    // the next read completes with `reply`
    kTimeout,  // the next read never completes
    kEmpty,    // the next read completes with 0 bytes
    kError,    // the next read cannot be started; a non-empty `reply` stays queued for the
               // read after it, as the firmware's answer does in a driver
  };
  Write write = Write::kComplete;
  Read read = Read::kTimeout;
  Bytes reply;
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
};

// Parses a profile. On failure: null, and *error holds "<source>:<line>:<column>: <reason>"
// (or "<source>: <reason>" when there is no position).
std::shared_ptr<Device> LoadProfileText(const std::string& text, const std::string& source,
                                        std::string* error);
// A profile from a file path, or "builtin:NAME" for one compiled into the library.
std::shared_ptr<Device> LoadProfile(const std::string& pathOrBuiltin, std::string* error);
// The names of the built-in profiles ("default" among them).
std::vector<std::string> BuiltinProfileNames();

// The device this process sees: loaded from VESK_DEVICE_PROFILE at the first call and kept
// for the life of the process. Null without the variable (no driver on this machine), or
// when the profile cannot be loaded, which is reported once on standard error.
std::shared_ptr<Device> ProcessDevice();

// Tests and tools: serves another device (or none) in place of the process device while the
// object lives.
class ScopedDevice {
 public:
  explicit ScopedDevice(std::shared_ptr<Device> device);
  ~ScopedDevice();
  ScopedDevice(const ScopedDevice&) = delete;
  ScopedDevice& operator=(const ScopedDevice&) = delete;

 private:
  std::shared_ptr<Device> previous_;
  bool hadPrevious_;
};

}  // namespace vesk::sim
