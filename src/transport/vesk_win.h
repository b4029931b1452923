// The transport over the VESK driver: SetupAPI discovery, an overlapped device handle, two
// driver control requests to connect, and one overlapped read or write per message. Every
// system call goes through win32::Api().
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vesk_driver.h"
#include "platform/win32_types.h"
#include "transport/overlapped_operation.h"
#include "transport/transport.h"

namespace vesk {

class VESKWin : public VESK, private DeviceOwner {
 public:
  VESKWin(const ClientGuid& clientGuid, bool verbose);
  // Closes the device if it is still open; nothing else.
  ~VESKWin() override;

  // One control request on the open device: the bytes placed in output, or -1 on an error
  // or, without any request, while the device is not open (Init opens it before it
  // connects). Only a request that the driver would not end closes the connection, through
  // the base, as reads and writes do.
  int32_t IoControl(uint32_t controlCode, const void* input, uint32_t inputLength, void* output,
                    uint32_t outputLength);

 protected:
  bool Connect(uint32_t* maxLength) override;
  void Disconnect() override;
  // A message above the client's limit, or one whose buffer or event cannot be had, is
  // refused: no call reaches the driver. Any failure of the driver's is not.
  int32_t Write(const uint8_t* buffer, uint32_t length, uint32_t timeout, bool* refused) override;
  // Reads into the operation's own buffer, which has room for any message.
  int32_t Read(uint8_t* buffer, uint32_t capacity, uint32_t timeout) override;

  win32::HANDLE deviceHandle;

 private:
  void CloseForUnsettled() override { CloseUnsettled(); }

  // Kept between operations, so that a steady exchange allocates nothing.
  std::unique_ptr<OperationBlock> spare_;

  struct OperationStyle;
  static const OperationStyle kRead;
  static const OperationStyle kWrite;
  static const OperationStyle kControl;

  // One overlapped operation from its buffer to its result: the bytes it transferred, or
  // what the style says of a time-out, or -1 (with *unprepared set when its memory or event
  // could not be had, so that no call was made). `start` makes the call on the operation's
  // buffer of size bytes and its record; input (size bytes) is copied into that buffer first
  // and what the system wrote there is copied to output when it fits outputCapacity, each
  // when not null.
  template <typename Start>
  int32_t Perform(const OperationStyle& style, uint32_t size, const void* input, void* output,
                  uint32_t outputCapacity, win32::DWORD waitMilliseconds, Start start,
                  bool* unprepared = nullptr);

  // Discovery and open: true with deviceHandle open; false, reported, with it invalid.
  bool OpenDevice();
  // The detail record of one interface (released with LocalFree), or null, reported.
  win32::SP_DEVICE_INTERFACE_DETAIL_DATA_W* FetchDetail(win32::HDEVINFO set,
                                                        win32::SP_DEVICE_INTERFACE_DATA* data);
};

// The platform's transport for the GUID, created closed; null when it cannot be allocated.
VESK* NewPlatformTransport(const ClientGuid& guid, bool verbose);

}  // namespace vesk
