// The library's result text as a tree again: "name = value" leaves and "name:" headings whose
// children sit one tab deeper. Parsing and rendering are exact inverses, so the JSON form and
// the text form always say the same thing.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace veskctl {

struct ResultNode {
  std::string name;
  std::string value;
  std::vector<ResultNode> children;
};

// The top-level nodes of a result text. A line indented more than one tab below its parent
// stands for nodes with an empty name (the library renders those as bare indentation).
std::vector<ResultNode> ParseResultText(const std::string& text);
// The text the library would render for these top-level nodes.
std::string RenderResultText(const std::vector<ResultNode>& nodes);
// Nested {name, value, children} objects.
nlohmann::ordered_json ResultToJson(const std::vector<ResultNode>& nodes);
// The top-level leaf with this name, or null when there is none or more than one.
ResultNode* FindTopLevelLeaf(std::vector<ResultNode>& nodes, const std::string& name);

}  // namespace veskctl
