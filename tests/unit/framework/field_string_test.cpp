#include <gtest/gtest.h>

#include "framework/field_string.h"

namespace vesk {
namespace {

TEST(FieldString, RendersLeavesAndHeadings) {
  FieldString root("", "");
  root.AddField(FieldString(0u));
  FieldString versions("Versions", "");
  versions.AddField("A", "1");
  versions.AddField("B", "2");
  root.AddField(versions);
  EXPECT_EQ(root.ToString(-1), "Status = 0\nVersions:\n\tA = 1\n\tB = 2\n");
  EXPECT_EQ(root.childCount(), 2);
}

TEST(FieldString, EdgeShapes) {
  FieldString root("", "");
  EXPECT_EQ(root.ToString(-1), "");
  // A heading that received no children is a leaf with an empty value.
  root.AddField(FieldString("StateData", ""));
  // A nameless heading contributes only its indentation.
  FieldString group("", "");
  FieldString inner("Inner", "");
  inner.AddField("X", "y");
  group.AddField(inner);
  root.AddField(group);
  EXPECT_EQ(root.ToString(-1), "StateData = \n\tInner:\n\t\tX = y\n");
  EXPECT_EQ(inner.ToString(2), "\t\tInner:\n\t\t\tX = y\n");
}

TEST(FieldString, StatusIsSignedDecimal) {
  EXPECT_EQ(FieldString(0xFFFFFFFFu).ToString(0), "Status = -1\n");
  EXPECT_EQ(FieldString(2066u).ToString(0), "Status = 2066\n");
  EXPECT_EQ(FieldString(0x80000000u).value(), "-2147483648");
  EXPECT_EQ(FieldString(0u).name(), "Status");
}

TEST(FieldString, AppendedNodesAreIndependentCopies) {
  FieldString root("", "");
  {
    FieldString group("G", "");
    group.AddField("a", "1");
    root.AddField(group);
    group.AddField("b", "2");
  }
  EXPECT_EQ(root.ToString(-1), "G:\n\ta = 1\n");
  FieldString copy(root);
  root.Clear();
  EXPECT_EQ(root.ToString(-1), "");
  EXPECT_EQ(copy.ToString(-1), "G:\n\ta = 1\n");
  root.AddField("fresh", "list");
  EXPECT_EQ(root.ToString(-1), "fresh = list\n");
  EXPECT_EQ(root.childCount(), 1);
}

TEST(FieldString, MovedInGroupsRenderLikeCopiedOnes) {
  FieldString copied("", "");
  FieldString moved("", "");
  FieldString group("G", "");
  group.AddField("a", "1");
  copied.AddField(group);
  moved.AddField(std::move(group));
  EXPECT_EQ(moved.ToString(-1), copied.ToString(-1));
  EXPECT_EQ(group.childCount(), 0);
  EXPECT_EQ(group.ToString(0), " = \n");
}

TEST(FieldString, ARecycledTreeShowsOnlyWhatWasAddedSince) {
  FieldString root("", "");
  FieldString& group = root.AddNode("Versions");
  group.AddLeaf("A", "1");
  group.AddLeaf("B", "2");
  root.AddLeaf("Tail", "long value");
  ASSERT_EQ(root.ToString(-1), "Versions:\n\tA = 1\n\tB = 2\nTail = long value\n");
  // The same slots again, with fewer children and other texts: nothing of the first tree
  // may show, not even the children the reused heading had.
  root.Recycle();
  EXPECT_EQ(root.ToString(-1), "");
  root.AddLeaf("Versions").append("none");
  root.AddNode("Group").AddLeaf("X", "y");
  root.AddNode("Empty");
  const std::string expected = "Versions = none\nGroup:\n\tX = y\nEmpty = \n";
  EXPECT_EQ(root.ToString(-1), expected);
  EXPECT_EQ(root.childCount(), 3);
  EXPECT_EQ(FieldString(root).ToString(-1), expected);
  // Measured and written in place, the text is the same.
  std::string out(root.RenderedLength(-1), '?');
  EXPECT_EQ(root.Render(&out[0], -1), &out[0] + out.size());
  EXPECT_EQ(out, expected);
  EXPECT_EQ(root.child(1).RenderedLength(2), root.child(1).ToString(2).size());
}

}  // namespace
}  // namespace vesk
