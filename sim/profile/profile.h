// A parsed device profile, and the device that serves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/firmware/model.h"
#include "sim/profile/faults.h"
#include "sim/win32_faults.h"

namespace vesk::sim {

struct ReplyRule {
  Bytes request;       // matches a request that starts with these bytes
  bool exact = false;  // ... or only one that equals them
  bool limited = false;
  uint32_t timesLeft = 0;  // uses left when limited
  Fault fault = Fault::kNone;
  Bytes reply;  // the read's bytes when there is no fault
};

enum class ClientKind { kHostInterface, kFirmwareUpdate, kOther };

struct ClientSpec {
  Identifier guid{};
  ClientKind kind = ClientKind::kOther;
  uint32_t maxMessageLength = 4096;
  uint32_t connectReplyLength = 5;
  bool hasModel = false;
  FirmwareModel model;
  std::vector<ReplyRule> replies;
};

struct DeviceSpec {
  bool present = true;
  uint8_t driverVersion[3] = {6, 0, 0};
  uint16_t driverBuild = 1179;
  uint32_t driverVersionReplyLength = 5;
  uint32_t interfacesWithoutDetail = 0;
  bool openFails = false;
  // Played at the Win32 seam, counted from the device's loading.
  std::vector<win32::Win32Fault> win32Faults;
};

struct Profile {
  std::string source;
  std::string description;
  DeviceSpec device;
  std::vector<ClientSpec> clients;
};

// Reads a profile's JSON text. On failure *error holds "<source>:<line>:<column>: <reason>"
// for text that is no JSON, or "<source>: <key path>: <reason>" for a wrong key, type or
// value.
bool ParseProfile(const std::string& text, const std::string& source, Profile* profile,
                  std::string* error);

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

  const Profile& profile() const { return profile_; }

 private:
  ClientSpec* Find(const uint8_t* guid);
  Exchange Serve(ClientSpec& client, const uint8_t* request, uint32_t length);

  Profile profile_;
  win32::Win32FaultScript win32Faults_;
};

}  // namespace vesk::sim
