// A text that keeps its storage. A command rebuilds its result texts on every call, mostly to
// the lengths of the last call's, so appending to a kept buffer costs a copy and nothing more.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vesk {

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer& other);
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(const TextBuffer& other);
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  ~TextBuffer() = default;

  // Null while nothing was ever stored.
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const {
    return size_ != 0 ? std::string_view(data_.get(), size_) : std::string_view();
  }
  std::string str() const { return std::string(view()); }

  // The storage stays for the next text.
  void clear() { size_ = 0; }
  // Drops the characters from at on.
  void Truncate(size_t at) {
    if (at < size_) size_ = at;
  }
  // Adds n characters at the end and returns where they begin, for the caller to write.
  // Throws std::bad_alloc when more storage cannot be had; nothing is added then.
  char* Extend(size_t n) {
    if (n > capacity_ - size_) Reserve(size_ + n);
    char* const at = data_.get() + size_;
    size_ += n;
    return at;
  }
  void append(const char* text, size_t n) {
    if (n != 0) std::memcpy(Extend(n), text, n);
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void append(const char* text) { append(text, std::strlen(text)); }
  void append(size_t n, char c) {
    if (n != 0) std::memset(Extend(n), c, n);
  }
  void push_back(char c) { *Extend(1) = c; }
  // Puts c before the character at at (at <= size()).
  void insert(size_t at, char c);

  void swap(TextBuffer& other) noexcept;

 private:
  void Reserve(size_t capacity);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vesk
