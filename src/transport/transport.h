// The transport contract: one connection, through the VESK driver, to one firmware client.
// It carries whole messages; the command framework writes a request and reads its reply.
#pragma once

#include <cstdint>

namespace vesk {

// A GUID in the platform's layout: a 32-bit, a 16-bit and a 16-bit field, each
// little-endian, then 8 bytes.
struct ClientGuid {
  uint8_t bytes[16];
};

ClientGuid MakeGuid(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]);

// {12F80028-B4B7-4B2D-ACA8-46E0FF65814C}: the host-interface (XOLT) client.
extern const ClientGuid kXoltClientGuid;
// {309DCDE8-CCB1-4062-8F78-600115A34327}: the firmware-update client.
extern const ClientGuid kFirmwareUpdateClientGuid;

class VESK {
 public:
  VESK(const ClientGuid& clientGuid, bool verbose);
  virtual ~VESK();
  VESK(const VESK&) = delete;
  VESK& operator=(const VESK&) = delete;

  // Finds the device, opens it and connects to clientGuid. True only when the connection
  // stands and maxMessageLength holds the client's limit. On a live transport it runs Deinit
  // first, so Init reconnects.
  virtual bool Init() = 0;
  // Closes the device if open, sets maxMessageLength to 0, clears initialized.
  virtual void Deinit() = 0;
  // Reads one message of at most length bytes; timeout counts tens of milliseconds.
  // The byte count; 0 (after running Deinit) on a time-out or an empty read; -1 on an error.
  // On a closed transport -1 at once, with no system call. A transport may close itself on
  // -1 too (an operation it could only end by closing the device); the framework closes it
  // whenever a request was written and its reply not read, so that a reply still queued
  // for this connection is never taken for the next request's.
  virtual int32_t ReceiveMessage(uint8_t* buffer, uint32_t length, uint32_t timeout) = 0;
  // Writes the whole message; timeout counts milliseconds. Results as for ReceiveMessage.
  virtual int32_t SendMessage(const uint8_t* buffer, uint32_t length, uint32_t timeout) = 0;
  // maxMessageLength: what a reader needs for any reply; 0 while not connected.
  virtual uint32_t GetBufferSize() = 0;
  // Whether the device is open.
  virtual bool IsInitialized() = 0;

  const ClientGuid& guid() const { return clientGuid; }
  bool isVerbose() const { return verbose; }

 protected:
  // Prints "VESK Error: " and the message, with the code and the system's text for it when
  // the code is not 0. Concrete transports call it only in verbose mode.
  void ReportError(const char* message, int32_t code);

  ClientGuid clientGuid;
  bool initialized = false;
  bool verbose;
  uint32_t maxMessageLength = 0;
};

// The system's description of an error code, as the platform words it (usually ending in a
// line break); empty when it has none. Implemented by the platform layer.
const char* SystemErrorText(int32_t code);

}  // namespace vesk
