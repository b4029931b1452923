// What every result text the library hands out must be, whatever the firmware sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/field_string.h"

namespace vesk::fuzz {

// The text is the tree, line for line: veskctl's parser reads it back into the same shape
// (one line per field, each at its field's depth), with the same names and values wherever
// a name leaves that possible, and renders it back unchanged; no carriage return anywhere.
// The first line is the Status line.
void RequireTextIsTree(const FieldString& tree, const std::string& text);

// The caller-buffer rule of VeskCommandInvoke: status 0 leaves the text, its terminator and
// zeros after it; any other status leaves the buffer as it was, all `fill`.
void RequireBufferRule(uint32_t status, const std::vector<char>& buffer, char fill,
                       const std::string& text);

// Whether all n bytes have this value.
bool AllBytesAre(const void* bytes, size_t n, uint8_t value);

// The statuses the header documents for VeskCommandInvoke and its kin.
void RequireDocumentedStatus(uint32_t status, const char* what);

}  // namespace vesk::fuzz
