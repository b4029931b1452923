/*
 * Runs the exports by command code and checks a successful call from both sides. The text in the
 * caller's buffer must equal the text held by the registered command, and must agree with that
 * command's result. The lookups go through the registry or the catalogue.
 */
#include "fuzz/support/invoke.h"

#include <VeskCommands.h>

#include "api/registry.h"
#include "fuzz/support/check.h"
#include "fuzz/support/result_checks.h"
#include "protocol/catalogue.h"
#include "protocol/host_interface.h"

namespace vesk::fuzz {

Invoked Invoke(uint32_t code, uint32_t size, bool withParameter, const sim::Bytes& parameter) {
  Invoked out;
  out.buffer.assign(size, kUnwritten);
  const uint8_t none = 0;
  // An empty vector's data() may be null, so an empty parameter goes in as a valid pointer with
  // length 0.
  const uint8_t* p = parameter.empty() ? &none : parameter.data();
  out.status = withParameter ? VeskCommandInvokeParam(code, out.buffer.data(), size, p,
                                                      static_cast<uint32_t>(parameter.size()))
                             : VeskCommandInvoke(code, out.buffer.data(), size);
  RequireDocumentedStatus(out.status, "VeskCommandInvoke");
  if (out.status == VESK_STATUS_SUCCESS) {
    // The size test comes first because back() on an empty vector is undefined. A terminator in
    // the last byte also bounds the read that fills out.text.
    VESK_FUZZ_REQUIRE(size != 0 && out.buffer.back() == '\0', "the text has no terminator");
    out.text = out.buffer.data();
  }
  RequireBufferRule(out.status, out.buffer, kUnwritten, out.text);
  if (out.status == VESK_STATUS_SUCCESS) {
    VESKCommand* command = Registered(code);
    VESK_FUZZ_REQUIRE(command != nullptr, "a command ran that is not registered");
    VESK_FUZZ_REQUIRE(command->GetResponseText() == out.text, "the buffer holds another text");
    RequireTextIsTree(command->GetResult(), out.text);
  }
  return out;
}

VESKCommand* Registered(uint32_t code) {
  const uint32_t index = FindCommand(code);
  return index < registryCount ? registry[index] : nullptr;
}

Stored StoredOf(uint32_t code) {
  Stored s;
  s.raw.assign(VeskCommandGetResponseBufferSize(code), 0);
  VeskCommandGetResponseBuffer(code, s.raw.empty() ? nullptr : s.raw.data(),
                               static_cast<uint32_t>(s.raw.size()));
  VESKCommand* command = Registered(code);
  if (command != nullptr) s.text = command->GetResponseText();
  return s;
}

uint32_t ParameterSize(uint32_t code) {
  const CatalogueEntry* entry = FindCatalogueEntry(code);
  // Without the length test, a request shorter than the header would wrap to a huge size.
  if (entry == nullptr || (entry->type & VESK_TYPE_TAKES_PARAMETER) == 0 ||
      entry->requestLength < kHeaderSize) {
    return 0;
  }
  return entry->requestLength - kHeaderSize;
}

}  // namespace vesk::fuzz
