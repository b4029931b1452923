// The result text parsed back into a tree must render to the very same text, or the JSON
// output would say something the text output does not.
#include <gtest/gtest.h>

#include "tools/veskctl/result_tree.h"

namespace veskctl {
namespace {

TEST(ResultTree, RendersBackToTheLibraryText) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case kCases[] = {
      {"empty", ""},
      {"leaves", "Status = 0\nUsername = admin\n"},
      {"heading with children", "Status = 0\nVersions:\n\tBIOS = 1.0\n\tORV = 6.0.3\nPid = 7\n"},
      {"nested headings", "A:\n\tB:\n\t\tC = 1\n\tD = 2\nE = 3\n"},
      {"heading left empty renders as a leaf", "Versions = \n"},
      {"value holding the separator and a colon", "Note = a = b:\n"},
      {"empty value and name", " = \nX = \n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(RenderResultText(ParseResultText(c.text)), c.text) << c.name;
  }
}

TEST(ResultTree, ParsesHeadingsIntoChildrenAndJson) {
  std::vector<ResultNode> nodes =
      ParseResultText("Status = 0\nContract:\n\tProvider:\n\t\tName = n\n\tId = 5\nTail = t\n");
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].name, "Status");
  EXPECT_EQ(nodes[0].value, "0");
  ASSERT_EQ(nodes[1].children.size(), 2u);
  EXPECT_EQ(nodes[1].name, "Contract");
  EXPECT_EQ(nodes[1].children[0].children[0].value, "n");
  EXPECT_EQ(nodes[1].children[1].name, "Id");
  EXPECT_EQ(nodes[2].name, "Tail");

  const nlohmann::ordered_json j = ResultToJson(nodes);
  EXPECT_EQ(j[1]["name"], "Contract");
  EXPECT_EQ(j[1]["value"], "");
  EXPECT_EQ(j[1]["children"][0]["children"][0]["name"], "Name");
  EXPECT_TRUE(j[0]["children"].empty());

  ASSERT_NE(FindTopLevelLeaf(nodes, "Tail"), nullptr);
  EXPECT_EQ(FindTopLevelLeaf(nodes, "Contract"), nullptr);  // a heading, not a leaf
  EXPECT_EQ(FindTopLevelLeaf(nodes, "Name"), nullptr);      // not at the top
  std::vector<ResultNode> twice = ParseResultText("Tail = a\nTail = b\n");
  EXPECT_EQ(FindTopLevelLeaf(twice, "Tail"), nullptr);  // which one is meant is unknown
}

TEST(ResultTree, TextThatIsNoTreeDoesNotRenderTheSame) {
  // The tool prints the library's own text whenever the round trip fails.
  const char* kTexts[] = {"no newline at the end", "\t\tjumps two levels\n", "\n", "Head:\n"};
  for (const char* text : kTexts) {
    EXPECT_NE(RenderResultText(ParseResultText(text)), text) << text;
  }
}

}  // namespace
}  // namespace veskctl
