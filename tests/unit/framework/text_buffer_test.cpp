#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "framework/text_buffer.h"

namespace vesk {
namespace {

TEST(TextBuffer, GrowsKeepingWhatItHolds) {
  TextBuffer text;
  EXPECT_TRUE(text.view().empty());
  std::string expected;
  // Past the first storage and several doublings, in pieces of every size.
  for (size_t n = 1; expected.size() < 600; ++n) {
    const std::string piece(n, static_cast<char>('a' + n % 26));
    text.append(piece);
    expected += piece;
    ASSERT_EQ(text.view(), expected) << n;
  }
  text.append(3, '-');
  text.push_back('!');
  std::memcpy(text.Extend(2), "xy", 2);
  expected += "---!xy";
  EXPECT_EQ(text.str(), expected);

  // Kept storage is reused: a shorter text replaces a longer one whole.
  text.Truncate(4);
  EXPECT_EQ(text.view(), expected.substr(0, 4));
  text.Truncate(10);  // no longer than it is: nothing changes
  EXPECT_EQ(text.size(), 4u);
  text.clear();
  text.append("new");
  EXPECT_EQ(text.view(), "new");
}

TEST(TextBuffer, InsertCopyAndMove) {
  TextBuffer text;
  text.insert(0, 'b');
  text.insert(0, 'a');
  text.insert(2, 'd');
  text.insert(2, 'c');
  text.insert(99, 'e');  // past the end: at the end
  EXPECT_EQ(text.view(), "abcde");

  TextBuffer copy(text);
  text.append("fgh");
  EXPECT_EQ(copy.view(), "abcde");
  copy = text;
  EXPECT_EQ(copy.view(), "abcdefgh");
  TextBuffer moved(std::move(text));
  EXPECT_EQ(moved.view(), "abcdefgh");
  EXPECT_TRUE(text.empty());
  text = std::move(moved);
  EXPECT_EQ(text.view(), "abcdefgh");
}

}  // namespace
}  // namespace vesk
