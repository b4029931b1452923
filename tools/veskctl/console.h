// Where veskctl's words go: the result on standard output, every write of it checked, and its
// messages (and, on a terminal, its progress line) on standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace veskctl {

class Console {
 public:
  // Progress is shown only when asked for and err is a terminal.
  Console(std::FILE* out, std::FILE* err, bool progress);

  // Appends to standard output. After the first failure nothing more is written.
  void Write(const std::string& text);
  // Standard output was closed when the tool started (and now holds the null device): the
  // first write to it fails as a write to a closed descriptor does.
  void OutputWasClosed() { outputClosed_ = true; }
  // Flushes standard output; false once any write or flush has failed.
  bool Flush();
  bool outputFailed() const { return failed_; }
  // Why the output failed, as the system says it.
  const std::string& outputError() const { return error_; }
  // The output went to a file instead, which could not be written: the run ends as one whose
  // output failed. Nothing more is written.
  void OutputFailed(const std::string& why);

  // "veskctl: text" on standard error, after what standard output holds so far, so that the
  // two streams keep their order when they share a file.
  void Message(const std::string& text);

  bool showsProgress() const { return progress_; }
  // "[done/total] name..." on one line that the next message or result replaces.
  void Progress(uint32_t step, uint32_t total, const std::string& name);
  void ClearProgress();

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool progress_;
  size_t progressWidth_ = 0;
  bool failed_ = false;
  bool outputClosed_ = false;
  std::string error_;
};

// A JSON document written member by member as its parts are known, laid out exactly as
// nlohmann's dump(2) lays out the whole document. Each finished member or array item is
// flushed, so that a long report can be read while it runs.
class JsonStream {
 public:
  explicit JsonStream(Console& console) : console_(console) {}
  void Begin();
  void Member(const std::string& key, const nlohmann::ordered_json& value);
  void BeginArray(const std::string& key);
  void Item(const nlohmann::ordered_json& value);
  void EndArray();
  void End();
  bool begun() const { return begun_; }
  bool inArray() const { return inArray_; }

 private:
  void Separator();
  Console& console_;
  bool begun_ = false;
  bool hasMember_ = false;
  bool inArray_ = false;
  bool hasItem_ = false;
};

// A value as its dump(2) text would stand at the given depth of a document.
std::string JsonAtDepth(const nlohmann::ordered_json& value, size_t depth);

}  // namespace veskctl
