#include "tools/veskctl/console.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace veskctl {

namespace {

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

#if defined(_WIN32)
// The console's code page is rarely UTF-8 there.
const char kEllipsis[] = "...";
#else
const char kEllipsis[] = "\xE2\x80\xA6";
#endif

}  // namespace

Console::Console(std::FILE* out, std::FILE* err, bool progress)
    : out_(out), err_(err), progress_(progress && IsTerminal(err)) {}

void Console::Write(const std::string& text) {
  if (failed_ || text.empty()) return;
  ClearProgress();
  if (outputClosed_) {
    failed_ = true;
    error_ = std::strerror(EBADF);
    return;
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
    failed_ = true;
    error_ = errno != 0 ? std::strerror(errno) : "write error";
  }
}

void Console::OutputFailed(const std::string& why) {
  if (failed_) return;
  failed_ = true;
  error_ = why;
}

bool Console::Flush() {
  if (!failed_) {
    errno = 0;
    // The stream's error flag also catches a flush that failed in Message or ClearProgress, where
    // the result is not looked at.
    if (std::fflush(out_) != 0 || std::ferror(out_)) {
      failed_ = true;
      error_ = errno != 0 ? std::strerror(errno) : "write error";
    }
  }
  return !failed_;
}

void Console::Message(const std::string& text) {
  ClearProgress();
  if (!failed_) std::fflush(out_);
  const std::string line = "veskctl: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
}

void Console::Progress(uint32_t step, uint32_t total, const std::string& name) {
  if (!progress_) return;
  ClearProgress();
  const std::string line =
      "[" + std::to_string(step) + "/" + std::to_string(total) + "] " + name + kEllipsis;
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  // Bytes, not columns: a multi-byte ellipsis only blanks a little more than it needs to.
  progressWidth_ = line.size();
}

void Console::ClearProgress() {
  if (progressWidth_ == 0) return;
  if (!failed_) std::fflush(out_);
  // A line of 13 bytes is wiped by a carriage return, 13 blanks and another return, which leaves
  // the cursor at column one for the next text.
  const std::string blank = "\r" + std::string(progressWidth_, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), err_);
  std::fflush(err_);
  progressWidth_ = 0;
}

std::string JsonAtDepth(const nlohmann::ordered_json& value, size_t depth) {
  // Bytes that are not valid UTF-8 become replacement characters; the library's default handler
  // would throw instead.
  const std::string text =
      value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const std::string indent(2 * depth, ' ');
  std::string out;
  out.reserve(text.size());
  // Line breaks inside strings are escaped by dump, so the ones met here are layout only. At depth
  // 2 each is followed by four extra blanks.
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

void JsonStream::Begin() {
  console_.Write("{");
  begun_ = true;
}

void JsonStream::Separator() {
  console_.Write(hasMember_ ? ",\n  " : "\n  ");
  hasMember_ = true;
}

void JsonStream::Member(const std::string& key, const nlohmann::ordered_json& value) {
  Separator();
  console_.Write(nlohmann::ordered_json(key).dump() + ": " + JsonAtDepth(value, 1));
}

void JsonStream::BeginArray(const std::string& key) {
  Separator();
  console_.Write(nlohmann::ordered_json(key).dump() + ": [");
  inArray_ = true;
  hasItem_ = false;
}

void JsonStream::Item(const nlohmann::ordered_json& value) {
  console_.Write((hasItem_ ? ",\n    " : "\n    ") + JsonAtDepth(value, 2));
  hasItem_ = true;
  console_.Flush();
}

void JsonStream::EndArray() {
  // An array without items closes as "[]", just as dump writes it.
  console_.Write(hasItem_ ? "\n  ]" : "]");
  inArray_ = false;
}

void JsonStream::End() {
  console_.Write(hasMember_ ? "\n}\n" : "}\n");
  console_.Flush();
}

}  // namespace veskctl
