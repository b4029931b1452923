// The transport contract: one connection, through the VESK driver, to one firmware client.
// It carries whole messages; the command framework writes a request and reads its reply.
#pragma once

#include <cstdint>

#include "protocol/client_guids.h"

namespace vesk {

// The connection's state has one owner, this class: a concrete transport only reports how
// each device operation ended, and the table below decides what that does to the
// connection. The framework asks IsInitialized and reconnects through ReconnectClient.
//
//   event                                                 from       to
//   Init: device found, opened and the client connected   any        connected
//   Init: discovery, open or a control request failed     any        closed
//   Init while the call's UnansweredWatch saw a driver    any        closed, no device call
//     or connect request run out of time
//   SendMessage refused before anything reached the       connected  connected
//     driver (too long for the client, or no memory)
//   SendMessage failed by the driver (at once or later),  connected  closed
//     moved no bytes, cut short or timed out
//   ReceiveMessage failed, read nothing or timed out, or  connected  closed
//     counted more than the client's maximum
//   ReceiveMessage read a reply (placed or dropped)       connected  connected
//   an operation the driver would not end, even          any        closed, at once
//     cancelled (the device is closed to end it)
//   Deinit                                                any        closed
//   SendMessage or ReceiveMessage while closed: -1 at once, no device call
//
// A message that may have reached the device and whose reply was not read closes the
// connection, so that a reply still queued for it never answers the next request; a write
// the driver fails may have reached the firmware already. A send refused before the driver
// saw it reached nothing: closing then would only break the raw exchange, which does not
// reconnect. A write of no bytes closes too: no request is under way, so no reply can come,
// and the read after it fails at once instead of waiting for one.
class VESK {
 public:
  VESK(const ClientGuid& clientGuid, bool verbose);
  virtual ~VESK();
  VESK(const VESK&) = delete;
  VESK& operator=(const VESK&) = delete;

  // Finds the device, opens it and connects to clientGuid. True only when connected, with
  // GetBufferSize() the client's limit. On a connection that stands it runs Deinit first,
  // so Init reconnects.
  bool Init();
  // Closes the device if open; GetBufferSize() is 0 afterwards. Harmless when closed.
  void Deinit();
  // Reads one message, with room for GetBufferSize() bytes, and places it in buffer only
  // when it fits capacity: the byte count either way, so that a count above capacity is a
  // message read whole and dropped. 0 on a time-out or an empty read, -1 on an error; both
  // close. timeout counts tens of milliseconds.
  int32_t ReceiveMessage(uint8_t* buffer, uint32_t capacity, uint32_t timeout);
  // Writes the whole message: length on success; a shorter count, 0 on a time-out or -1 on
  // an error, which close unless the write was refused before anything reached the driver.
  // timeout counts milliseconds.
  int32_t SendMessage(const uint8_t* buffer, uint32_t length, uint32_t timeout);
  // The client's maximum message length, what a reader needs for any reply; 0 while closed.
  uint32_t GetBufferSize() const { return maxMessageLength_; }
  // Whether the connection stands: the one flag that says so. Never true with the device
  // closed, since only this class closes it under a connection.
  bool IsInitialized() const { return connected_; }

  const ClientGuid& guid() const { return clientGuid; }
  bool isVerbose() const { return verbose; }

 protected:
  // What a concrete transport implements. None of them changes the state; each reports.
  //
  // Opens the device and connects the client: true with *maxLength its limit. False with the
  // device left closed.
  virtual bool Connect(uint32_t* maxLength) = 0;
  // Closes the device; harmless when it is closed.
  virtual void Disconnect() = 0;
  // Writes length bytes: the count written, 0 on a time-out, -1 on an error, with *refused
  // set when nothing was handed to the driver.
  virtual int32_t Write(const uint8_t* buffer, uint32_t length, uint32_t timeout,
                        bool* refused) = 0;
  // Reads one message as ReceiveMessage describes, with room for GetBufferSize() bytes.
  virtual int32_t Read(uint8_t* buffer, uint32_t capacity, uint32_t timeout) = 0;

  // Reports, from inside an operation: its wait ran out, the firmware did not answer in time.
  void ReportUnanswered() { unanswered_ = true; }
  // Reports, from inside an operation, one that the driver would not end even when cancelled:
  // the connection closes now, since closing the device is what ends it.
  void CloseUnsettled() { Deinit(); }

  // Prints "VESK Error: " and the message, with the code and the system's text for it when
  // the code is not 0. Concrete transports call it only in verbose mode.
  void ReportError(const char* message, int32_t code);

  ClientGuid clientGuid;
  bool verbose;

 private:
  bool connected_ = false;
  uint32_t maxMessageLength_ = 0;
  bool unanswered_ = false;  // set by the operation under way
};

}  // namespace vesk
