// Heap bytes for replies. Allocation never throws, and the bytes are wiped before they are
// freed: replies carry account credentials and authorisation codes.
#pragma once

#include <cstdint>
#include <cstring>

#include "transport/wipe.h"

namespace vesk {

// The one way a reply is rewritten into another form before it is stored: fill writes the
// new form into scratch (size bytes) and says whether it could; only then does scratch
// replace the first size bytes of response. The scratch is wiped either way: the reply may
// carry secrets.
template <typename Fill>
bool NormaliseReply(uint8_t* response, uint8_t* scratch, uint32_t size, Fill fill) {
  const bool whole = fill(scratch);
  if (whole) std::memcpy(response, scratch, size);
  WipeBytes(scratch, size);
  return whole;
}

class SecureBuffer {
 public:
  SecureBuffer() = default;
  ~SecureBuffer() { Release(); }
  SecureBuffer(const SecureBuffer&) = delete;
  SecureBuffer& operator=(const SecureBuffer&) = delete;
  SecureBuffer(SecureBuffer&& other) noexcept;
  SecureBuffer& operator=(SecureBuffer&& other) noexcept;

  // Replaces the contents with size zero bytes. False, with the buffer empty, when the
  // memory cannot be had.
  bool Allocate(uint32_t size);
  // Wipes and frees; the buffer is empty afterwards.
  void Release();
  void Swap(SecureBuffer& other) noexcept;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

namespace testing {
// Makes the n-th allocation from now (1 = the next) fail; 0 turns failures off.
void FailNthAllocation(uint32_t n);
}  // namespace testing

}  // namespace vesk
