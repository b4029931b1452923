// Little-endian access to wire data at absolute offsets. No struct casts anywhere: every
// field is assembled from bytes, and every read is checked against the buffer first.
#pragma once

#include <cstdint>
#include <cstring>

namespace vesk {

inline uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads fields of a received message. A read outside the buffer yields 0 and marks the
// reader failed, so a run of reads needs one check of ok() at its end.
class WireReader {
 public:
  WireReader(const uint8_t* data, uint32_t size) : data_(data), size_(data ? size : 0) {}

  bool Has(uint32_t offset, uint32_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  uint8_t U8(uint32_t offset) { return Has(offset, 1) ? data_[offset] : Fail<uint8_t>(); }
  uint16_t U16(uint32_t offset) {
    return Has(offset, 2) ? LoadU16(data_ + offset) : Fail<uint16_t>();
  }
  uint32_t U32(uint32_t offset) {
    return Has(offset, 4) ? LoadU32(data_ + offset) : Fail<uint32_t>();
  }
  // The bytes [offset, offset + count), or null (and failed) when they are not all there.
  const uint8_t* Span(uint32_t offset, uint32_t count) {
    return Has(offset, count) ? data_ + offset : Fail<const uint8_t*>();
  }

  bool ok() const { return ok_; }
  uint32_t size() const { return size_; }
  const uint8_t* data() const { return data_; }

 private:
  template <typename T>
  T Fail() {
    ok_ = false;
    return T();
  }

  const uint8_t* data_;
  uint32_t size_;
  bool ok_ = true;
};

// Reads a record front to back. A read that does not fit gives 0 (or null) and does
// nothing: the failure sticks, every later read gives 0, and offset() stays where the first
// failure happened, so a walk needs no "ran out" bookkeeping of its own.
class WireCursor {
 public:
  WireCursor(const uint8_t* data, uint32_t size) : data_(data), size_(data ? size : 0) {}

  uint8_t U8() {
    const uint8_t* p = Span(1);
    return p != nullptr ? p[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* p = Span(2);
    return p != nullptr ? LoadU16(p) : 0;
  }
  uint32_t U32() {
    const uint8_t* p = Span(4);
    return p != nullptr ? LoadU32(p) : 0;
  }
  // The next count bytes, or null (and failed) when they are not all there.
  const uint8_t* Span(uint32_t count) {
    if (!ok_ || count > size_ - offset_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + offset_;
    offset_ += count;
    return p;
  }
  // Passes over count bytes; false (and failed) when they are not all there.
  bool Skip(uint32_t count) {
    Span(count);
    return ok_;
  }

  bool ok() const { return ok_; }
  uint32_t offset() const { return offset_; }
  uint32_t remaining() const { return size_ - offset_; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t offset_ = 0;
  bool ok_ = true;
};

// Writes fields of an outgoing message or record; a write outside the buffer is dropped and
// marks the writer failed.
class WireWriter {
 public:
  WireWriter(uint8_t* data, uint32_t size) : data_(data), size_(data ? size : 0) {}

  bool Has(uint32_t offset, uint32_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  void U8(uint32_t offset, uint8_t v) {
    if (Check(offset, 1)) data_[offset] = v;
  }
  void U16(uint32_t offset, uint16_t v) {
    if (Check(offset, 2)) StoreU16(data_ + offset, v);
  }
  void U32(uint32_t offset, uint32_t v) {
    if (Check(offset, 4)) StoreU32(data_ + offset, v);
  }
  void Bytes(uint32_t offset, const void* source, uint32_t count) {
    if (count != 0 && Check(offset, count)) std::memcpy(data_ + offset, source, count);
  }

  bool ok() const { return ok_; }

 private:
  bool Check(uint32_t offset, uint32_t count) {
    if (Has(offset, count)) return true;
    ok_ = false;
    return false;
  }

  uint8_t* data_;
  uint32_t size_;
  bool ok_ = true;
};

}  // namespace vesk
