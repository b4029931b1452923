// The streamed JSON must read exactly as the whole document dumped at once, whatever the
// members, so that a script cannot tell a streamed report from a buffered one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/test_env.h"
#include "tools/veskctl/console.h"

namespace veskctl {
namespace {

using json = nlohmann::ordered_json;

TEST(JsonStream, LaysOutTheDocumentAsAWholeDumpWould) {
  const json item = {{"command", "X"}, {"result", json::array({{{"name", "a"}, {"n", 1}}})}};
  struct Case {
    const char* name;
    json members;     // written one by one
    json array;       // null: no array member
    json afterArray;  // members after the array
  };
  const Case kCases[] = {
      {"members only",
       {{"format_version", 2}, {"command", "raw"}, {"masked", json::array()}},
       nullptr,
       json::object()},
      {"an empty array", {{"format_version", 2}}, json::array(), json::object()},
      {"items, then an error member",
       {{"format_version", 2}},
       json::array({item, item}),
       {{"error", {{"exit", 1}, {"message", "m\xff"}}}}},
      {"nothing at all", json::object(), nullptr, json::object()},
  };
  for (const Case& c : kCases) {
    const std::string path = vesk::test::TempPath("stream");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    Console console(out, stderr, false);
    JsonStream stream(console);
    json whole = json::object();
    stream.Begin();
    for (const auto& m : c.members.items()) {
      stream.Member(m.key(), m.value());
      whole[m.key()] = m.value();
    }
    if (!c.array.is_null()) {
      stream.BeginArray("commands");
      for (const json& i : c.array) stream.Item(i);
      stream.EndArray();
      whole["commands"] = c.array;
    }
    for (const auto& m : c.afterArray.items()) {
      stream.Member(m.key(), m.value());
      whole[m.key()] = m.value();
    }
    stream.End();
    EXPECT_TRUE(console.Flush()) << c.name;
    std::fclose(out);
    EXPECT_EQ(vesk::test::ReadFile(path),
              whole.dump(2, ' ', false, json::error_handler_t::replace) + "\n")
        << c.name;
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace veskctl
