// A fuzzer's input read front to back, and written the same way by the seed generator.
// Past the end every read gives zeros and empty byte runs, so that every input is a valid
// one and a shorter input is a simpler one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::fuzz {

using Bytes = std::vector<uint8_t>;

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() {
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  // n bytes, or as many as are left.
  Bytes Take(size_t n) {
    const size_t left = size_ - at_;
    const size_t k = n < left ? n : left;
    Bytes b(data_ + at_, data_ + at_ + k);
    at_ += k;
    return b;
  }
  // A byte run after its 16-bit length.
  Bytes Sized() { return Take(U16()); }
  Bytes Rest() { return Take(size_ - at_); }
  bool empty() const { return at_ == size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class InputWriter {
 public:
  InputWriter& U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  InputWriter& U16(uint16_t v) {
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
  }
  InputWriter& U32(uint32_t v) {
    return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
  }
  InputWriter& Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  InputWriter& Sized(const Bytes& b) { return U16(static_cast<uint16_t>(b.size())).Raw(b); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace vesk::fuzz
