/*
 * Copies, moves and grows a text's storage; Extend reaches Reserve only when the spare capacity is
 * too small.
 */
#include "framework/text_buffer.h"

#include <utility>

namespace vesk {

TextBuffer::TextBuffer(const TextBuffer& other) {
  append(other.view());
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_) {
  // data_ is null now, so a capacity left here would let Extend write through null.
  other.size_ = 0;
  other.capacity_ = 0;
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
  if (this != &other) {
    clear();
    append(other.view());
  }
  return *this;
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  // The temporary keeps the text intact on self-move.
  TextBuffer taken(std::move(other));
  swap(taken);
  return *this;
}

void TextBuffer::swap(TextBuffer& other) noexcept {
  data_.swap(other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

void TextBuffer::Reserve(size_t capacity) {
  // Doubled, so that a text grown piece by piece is copied a few times at most.
  size_t grown = capacity_ < 16 ? 32 : 2 * capacity_;
  if (grown < capacity) grown = capacity;
  // Allocated before any member changes, so a throw leaves the text whole.
  std::unique_ptr<char[]> data(new char[grown]);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = grown;
}

void TextBuffer::insert(size_t at, char c) {
  if (at > size_) at = size_;
  char* const end = Extend(1);
  // Computed after Extend, which may replace the storage. For "abc" with at 1, end - place is 2,
  // so "bc" shifts.
  char* const place = data_.get() + at;
  std::memmove(place + 1, place, static_cast<size_t>(end - place));
  *place = c;
}

}  // namespace vesk
