/*
 * Holds result texts, caller buffers and statuses to fixed rules, each broken rule being reported
 * through VESK_FUZZ_REQUIRE. The text check parses the text with veskctl, walks the field tree and
 * the parsed lines in step, then renders the lines back to compare them with the original. Nothing
 * is kept between calls, so the checks can run in any order.
 */
#include "fuzz/support/result_checks.h"

#include <cstring>

#include "fuzz/support/check.h"
#include "tests/support/statuses.h"
#include "tools/veskctl/result_tree.h"

namespace vesk::fuzz {

namespace {

// A line is read back split at its first " = ": for a name that holds one, or ends in " =",
// the line is still one field, but which part was the name cannot be told from the text.
bool SplitsOnReading(const std::string& name) {
  // For "a =" the joined line is "a = = ", whose first separator is at 1 and not at the name's
  // length, 3.
  return (name + " = ").find(" = ") != name.size();
}

void RequireSameShape(const FieldString& node, const std::vector<veskctl::ResultNode>& parsed,
                      const std::string& path) {
  // The counts are compared before the loop, which indexes parsed by the tree's own count.
  VESK_FUZZ_REQUIRE(parsed.size() == static_cast<size_t>(node.childCount()),
                    path + ": " + std::to_string(node.childCount()) + " fields read back as " +
                        std::to_string(parsed.size()) + " lines");
  for (int32_t i = 0; i < node.childCount(); ++i) {
    const FieldString& field = node.child(i);
    const veskctl::ResultNode& read = parsed[static_cast<size_t>(i)];
    const std::string name(field.name());
    const std::string at = path + "/" + name;
    if (!SplitsOnReading(name)) {
      VESK_FUZZ_REQUIRE(read.name == name, at + ": read back as " + read.name);
      // The value of a field with children is not compared here; the final render covers that
      // line's text.
      if (field.childCount() == 0) {
        VESK_FUZZ_REQUIRE(read.value == field.value(), at + ": value read back as " + read.value);
      }
    }
    // Runs for ambiguous names too, as depth and child count do not depend on the split. For a
    // leaf it requires that nothing was read beneath it.
    RequireSameShape(field, read.children, at);
  }
}

}  // namespace

void RequireTextIsTree(const FieldString& tree, const std::string& text) {
  VESK_FUZZ_REQUIRE(text.find('\r') == std::string::npos, "a carriage return in: " + text);
  VESK_FUZZ_REQUIRE(text.rfind("Status = ", 0) == 0, "no Status line first: " + text);
  const std::vector<veskctl::ResultNode> parsed = veskctl::ParseResultText(text);
  RequireSameShape(tree, parsed, "");
  VESK_FUZZ_REQUIRE(veskctl::RenderResultText(parsed) == text,
                    "veskctl does not render the text it read: " + text);
}

bool AllBytesAre(const void* bytes, size_t n, uint8_t value) {
  // Compared by the C library, whose loops the fuzzer does not instrument.
  const auto* b = static_cast<const uint8_t*>(bytes);
  // Comparing the range with itself shifted by one byte chains every byte to b[0]: for n = 3,
  // bytes 0-1 are compared with 1-2. The n == 0 test comes first so that b, possibly null for an
  // empty vector, is not read.
  return n == 0 || (b[0] == value && std::memcmp(b, b + 1, n - 1) == 0);
}

void RequireBufferRule(uint32_t status, const std::vector<char>& buffer, char fill,
                       const std::string& text) {
  if (status != 0) {
    VESK_FUZZ_REQUIRE(AllBytesAre(buffer.data(), buffer.size(), static_cast<uint8_t>(fill)),
                      "status " + std::to_string(status) + " wrote the buffer");
    return;
  }
  // Strictly less, because the terminator needs a byte: 5 characters take a buffer of at least 6.
  // This also bounds the comparison and the subtraction below.
  VESK_FUZZ_REQUIRE(text.size() < buffer.size(), "a text that does not fit was copied");
  VESK_FUZZ_REQUIRE(std::memcmp(buffer.data(), text.data(), text.size()) == 0,
                    "the buffer holds another text");
  VESK_FUZZ_REQUIRE(AllBytesAre(buffer.data() + text.size(), buffer.size() - text.size(), 0),
                    "the buffer is not zeroed after the text");
}

void RequireDocumentedStatus(uint32_t status, const char* what) {
  VESK_FUZZ_REQUIRE(test::IsDocumentedStatus(status),
                    std::string(what) + " gave the undocumented status " + std::to_string(status));
}

}  // namespace vesk::fuzz
