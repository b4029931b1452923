// The transport contract: one connection, through the VESK driver, to one firmware client.
// It carries whole messages; the command framework writes a request and reads its reply.
#pragma once

#include <cstdint>

#include "protocol/client_guids.h"

namespace vesk {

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
  // Reads one message as ReceiveMessage does with room for GetBufferSize() bytes, but places
  // it in buffer only when it fits capacity: the byte count either way, so that a count above
  // capacity is a message read whole and dropped; 0 and -1 as for ReceiveMessage. This one
  // reads through a buffer of its own; a transport that has one already overrides it.
  virtual int32_t ReceiveMessageWithin(uint8_t* buffer, uint32_t capacity, uint32_t timeout);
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

}  // namespace vesk
