#include "framework/secure_buffer.h"

#include <new>

namespace vesk {
namespace {
uint32_t allocationsUntilFailure = 0;
}  // namespace

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

bool SecureBuffer::Allocate(uint32_t size) {
  Release();
  if (allocationsUntilFailure != 0 && --allocationsUntilFailure == 0) return false;
  // One byte at least, so that an empty buffer still has a valid address.
  data_ = new (std::nothrow) uint8_t[size == 0 ? 1 : size]();
  if (data_ == nullptr) return false;
  size_ = size;
  return true;
}

void SecureBuffer::Release() {
  if (data_ != nullptr) {
    WipeBytes(data_, size_);
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
}

void SecureBuffer::Swap(SecureBuffer& other) noexcept {
  uint8_t* const data = data_;
  const uint32_t size = size_;
  data_ = other.data_;
  size_ = other.size_;
  other.data_ = data;
  other.size_ = size;
}

namespace testing {
void FailNthAllocation(uint32_t n) {
  allocationsUntilFailure = n;
}
}  // namespace testing

}  // namespace vesk
