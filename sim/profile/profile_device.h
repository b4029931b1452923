// The device that serves a profile.
#pragma once

#include <cstdint>

#include "sim/device.h"
#include "sim/fault_script/fault_script.h"
#include "sim/profile/profile.h"

namespace vesk::sim {

// Serves a profile: the device keys at discovery and open, the clients at connect, the
// reply rules and then the firmware model for each message.
class ProfileDevice : public Device {
 public:
  explicit ProfileDevice(Profile profile)
      : profile_(std::move(profile)), win32Faults_(profile_.device.win32Faults) {}

  bool Present() const override { return profile_.device.present; }
  uint32_t InterfacesWithoutDetail() const override {
    return profile_.device.interfacesWithoutDetail;
  }
  bool OpenFails() const override { return profile_.device.openFails; }
  Bytes DriverVersionReply() const override;
  Bytes ConnectReply(const uint8_t* guid) override;
  Exchange Transfer(const uint8_t* guid, const uint8_t* request, uint32_t length) override;
  win32::Win32FaultScript* Win32Faults() override { return &win32Faults_; }
  void Discovered() override { ++discoveries_; }
  bool Stopped() const override {
    return profile_.device.stops && replies_ >= profile_.device.stopAfterReplies;
  }
  void WaitRanOut(const uint8_t* guid, uint32_t milliseconds) override;

  const Profile& profile() const { return profile_; }

 private:
  ClientSpec* Find(const uint8_t* guid);
  Exchange Serve(ClientSpec& client, const uint8_t* request, uint32_t length);

  Profile profile_;
  win32::Win32FaultScript win32Faults_;
  uint32_t discoveries_ = 0;
  uint32_t replies_ = 0;
};

}  // namespace vesk::sim
