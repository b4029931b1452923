// The exports as the targets call them: into buffers filled with a pattern, so that what a
// call wrote, and what it left alone, can be told afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/vesk_command.h"
#include "sim/device.h"

namespace vesk::fuzz {

constexpr char kUnwritten = '\x7f';
// Larger than any result text.
constexpr uint32_t kLargeText = 64 * 1024;

struct Invoked {
  uint32_t status = 0;
  std::vector<char> buffer;
  std::string text;  // what the buffer holds up to its terminator, when the status is 0
};

// VeskCommandInvoke, or VeskCommandInvokeParam when withParameter, into a buffer of size
// bytes; the caller-buffer rule and the status set are checked.
Invoked Invoke(uint32_t code, uint32_t size, bool withParameter, const sim::Bytes& parameter);

// The registered command of this code, or null.
VESKCommand* Registered(uint32_t code);

// The command's stored raw response and its text, as the exports hand them out.
struct Stored {
  sim::Bytes raw;
  std::string text;
  bool operator==(const Stored& o) const { return raw == o.raw && text == o.text; }
};
Stored StoredOf(uint32_t code);

// The bytes a command's parameter has: what its request carries after the header.
uint32_t ParameterSize(uint32_t code);

}  // namespace vesk::fuzz
