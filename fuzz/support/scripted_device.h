// A device whose answers a fuzz input scripts, in front of the built-in default firmware:
// whatever the script leaves open is answered as that firmware answers it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "sim/device.h"
#include "sim/fault_script/fault_script.h"
#include "sim/profile/profile.h"

namespace vesk::fuzz {

// The built-in default profile, parsed once.
const sim::Profile& DefaultProfile();

struct DeviceScript {
  bool present = true;
  uint32_t interfacesWithoutDetail = 0;
  bool openFails = false;
  // The driver-version reply; the firmware's own unless given.
  bool driverVersionGiven = false;
  sim::Bytes driverVersion;
  // The connect replies of the host-interface and the firmware-update client; the
  // firmware's own unless given.
  bool connectGiven[2] = {false, false};
  sim::Bytes connect[2];
  // The answers to the next messages the device's picker chooses, oldest first. A reply
  // without bytes is the firmware's own reply to that message.
  std::deque<sim::Exchange> answers;
  std::vector<win32::Win32Fault> faults;
};

class ScriptedDevice : public sim::Device {
 public:
  // Whether a message takes the next scripted answer (by default every one does).
  using Picker = std::function<bool(const uint8_t* guid, const uint8_t* request, uint32_t length)>;

  explicit ScriptedDevice(DeviceScript script);

  void SetPicker(Picker picker) { picker_ = std::move(picker); }

  bool Present() const override { return script_.present; }
  uint32_t InterfacesWithoutDetail() const override { return script_.interfacesWithoutDetail; }
  bool OpenFails() const override { return script_.openFails; }
  sim::Bytes DriverVersionReply() const override;
  sim::Bytes ConnectReply(const uint8_t* guid) override;
  // A message longer than the client's maximum length, as its connect reply claimed it, is
  // refused by the driver: the write fails, as with a real driver.
  sim::Exchange Transfer(const uint8_t* guid, const uint8_t* request, uint32_t length) override;
  win32::Win32FaultScript* Win32Faults() override { return &faults_; }

 private:
  DeviceScript script_;
  std::shared_ptr<sim::Device> firmware_;
  win32::Win32FaultScript faults_;
  Picker picker_;
  // The maximum message length each client's last connect reply claimed; none before.
  bool claimed_[2] = {false, false};
  uint32_t claim_[2] = {0, 0};
};

}  // namespace vesk::fuzz
