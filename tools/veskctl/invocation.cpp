#include "tools/veskctl/invocation.h"

#include <memory>

#include <VeskCommands.h>

#include "platform/watched_win32.h"
#include "protocol/host_interface.h"
#include "tools/veskctl/secrets.h"
#include "tools/veskctl/wire_numbers.h"

namespace veskctl {

namespace {

using namespace vesk::win32;

// The largest text any command can give: a few dozen lines, or hex of its whole reply.
constexpr uint32_t kMaxTextSize = 256 * 1024;
// Room for the longest line a reply byte can turn into, with its name and indentation, so
// that the first buffer is nearly always the last.
constexpr uint32_t kTextPerReplyByte = 48;
constexpr uint32_t kTextBase = 1024;

// Notes whether any wait of an invocation ran out, which is how the device client tells a
// firmware that does not answer from one that answers wrongly.
class WaitWatch {
 public:
  static constexpr uint32_t kWatchedBefore = 0;
  static constexpr uint32_t kWatchedAfter = CallBit(Call::kWaitForSingleObject);

  WaitWatch() : seam_(Api(), *this), override_(seam_) {}
  void After(CallTag<Call::kWaitForSingleObject>, DWORD result, HANDLE, DWORD) {
    if (result == WAIT_TIMEOUT) ranOut_ = true;
  }
  bool ranOut() const { return ranOut_; }

 private:
  bool ranOut_ = false;
  WatchedWin32<WaitWatch> seam_;
  ScopedApiOverride override_;
};

// Puts the clear secret in place of the library's mask, decoded from the raw record.
void RevealStoredSecret(uint32_t code, std::vector<ResultNode>* result) {
  if (SecretLeafName(code) == nullptr) return;
  const uint32_t size = VeskCommandGetResponseBufferSize(code);
  std::vector<uint8_t> raw(size == 0 ? 1 : size);
  if (VeskCommandGetResponseBuffer(code, raw.data(), size) != VESK_STATUS_SUCCESS) return;
  RevealSecretInResult(code, raw.data(), size, result);
}

uint32_t FirstTextSize(const vesk::CatalogueEntry* entry) {
  // An action is never sent twice to find room for its text.
  if (entry == nullptr || (entry->type & VESK_TYPE_CHANGES_CONFIGURATION)) return kMaxTextSize;
  const uint64_t size = kTextBase + static_cast<uint64_t>(entry->capacity) * kTextPerReplyByte;
  return size < kMaxTextSize ? static_cast<uint32_t>(size) : kMaxTextSize;
}

}  // namespace

std::string RegisteredName(uint32_t code) {
  char name[256] = {};
  if (VeskCommandGetCommandName(code, name, sizeof name) != VESK_STATUS_SUCCESS) return "";
  return name;
}

uint32_t ParameterSize(const vesk::CatalogueEntry& entry) {
  if (!(entry.type & VESK_TYPE_TAKES_PARAMETER) || entry.requestLength < vesk::kHeaderSize) {
    return 0;
  }
  return entry.requestLength - vesk::kHeaderSize;
}

const char* NotAskedReason(Asking why) {
  switch (why) {
    case Asking::kUnavailable:
      return "not available: its firmware client is missing";
    case Asking::kNotAsked:
      return "not asked: the firmware did not answer in time";
    case Asking::kAsked:
      break;
  }
  return "";
}

CommandResult NotAsked(const Invocation& what, Asking why) {
  CommandResult out;
  out.what = what;
  out.asking = why;
  const vesk::CatalogueEntry* entry = vesk::FindCatalogueEntry(what.code);
  out.name = entry != nullptr ? entry->name : RegisteredName(what.code);
  return out;
}

CommandResult Invoke(const Invocation& what, bool showSecrets) {
  CommandResult out;
  out.what = what;
  out.name = RegisteredName(what.code);
  // The library writes the whole buffer, so a buffer sized for the command, not for the
  // largest of them, saves most of a report's time.
  uint32_t size = FirstTextSize(vesk::FindCatalogueEntry(what.code));
  std::unique_ptr<char[]> buffer;
  for (;;) {
    buffer.reset(new char[size]);
    buffer[0] = '\0';
    WaitWatch watch;
    out.status = what.hasParameter
                     ? VeskCommandInvokeParam(what.code, buffer.get(), size, what.parameter.data(),
                                              static_cast<uint32_t>(what.parameter.size()))
                     : VeskCommandInvoke(what.code, buffer.get(), size);
    out.timedOut = out.timedOut || watch.ranOut();
    // Status 1 is also a text that did not fit: a query is asked once more, with all the
    // room there is.
    if (out.status != VESK_STATUS_FAILURE || size >= kMaxTextSize) break;
    size = kMaxTextSize;
  }
  if (out.status != VESK_STATUS_SUCCESS) return out;
  const std::string text(buffer.get());
  out.result = ParseResultText(text);
  // Print the library's text unchanged unless the tree says exactly the same thing.
  const bool exact = RenderResultText(out.result) == text;
  if (showSecrets && exact) RevealStoredSecret(what.code, &out.result);
  out.text = exact ? RenderResultText(out.result) : text;
  return out;
}

bool FirmwareStatus(const CommandResult& r, uint64_t* value) {
  if (r.asking != Asking::kAsked || r.status != VESK_STATUS_SUCCESS || r.result.empty() ||
      r.result[0].name != "Status") {
    return false;
  }
  return PlainDecimal(r.result[0].value, value);
}

}  // namespace veskctl
