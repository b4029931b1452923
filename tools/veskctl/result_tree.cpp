/*
 * Turns tab-indented result text into a tree of nodes, and the tree back into text or into JSON.
 * The parser goes line by line and keeps a chain of pointers to the open headings, while both
 * output forms recurse through the children. The lookup hands out a pointer into the caller's
 * vector, valid until that vector changes.
 */
#include "tools/veskctl/result_tree.h"

#include <cstddef>

namespace veskctl {

namespace {

void Render(const ResultNode& node, size_t depth, std::string& out) {
  out.append(depth, '\t');
  if (node.children.empty()) {
    out += node.name;
    out += " = ";
    out += node.value;
    out += '\n';
    return;
  }
  if (!node.name.empty()) {
    out += node.name;
    out += ":\n";
  }
  for (const ResultNode& child : node.children) Render(child, depth + 1, out);
}

}  // namespace

std::vector<ResultNode> ParseResultText(const std::string& text) {
  ResultNode root;
  // The chain of open headings: path[0] is the root, path[k] a heading at depth k - 1.
  std::vector<ResultNode*> path{&root};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;

    size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    const std::string body = line.substr(depth);

    // Closing deeper headings first also keeps the pointers valid: only the last node in the chain
    // gains children, so no later entry points into a vector that may reallocate.
    if (depth + 1 < path.size()) path.resize(depth + 1);
    // Deeper than any open heading: the library's rendering of nameless groups.
    while (path.size() <= depth) {
      path.back()->children.push_back(ResultNode{});
      path.push_back(&path.back()->children.back());
    }

    ResultNode node;
    const size_t equals = body.find(" = ");
    // The separator wins over a final colon: "a = b:" is a leaf with value "b:".
    const bool heading = equals == std::string::npos && !body.empty() && body.back() == ':';
    if (equals != std::string::npos) {
      // Splits at the first separator, so "a = b = c" gives name "a" and value "b = c".
      node.name = body.substr(0, equals);
      node.value = body.substr(equals + 3);
    } else if (heading) {
      node.name = body.substr(0, body.size() - 1);
    } else {
      node.name = body;
    }
    path.back()->children.push_back(std::move(node));
    if (heading) path.push_back(&path.back()->children.back());
  }
  return std::move(root.children);
}

std::string RenderResultText(const std::vector<ResultNode>& nodes) {
  std::string out;
  for (const ResultNode& node : nodes) Render(node, 0, out);
  return out;
}

nlohmann::ordered_json ResultToJson(const std::vector<ResultNode>& nodes) {
  // An explicit array, so that a leaf gets [] for its children and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ResultNode& node : nodes) {
    list.push_back(
        {{"name", node.name}, {"value", node.value}, {"children", ResultToJson(node.children)}});
  }
  return list;
}

ResultNode* FindTopLevelLeaf(std::vector<ResultNode>& nodes, const std::string& name) {
  ResultNode* found = nullptr;
  for (ResultNode& node : nodes) {
    if (!node.children.empty() || node.name != name) continue;
    // A second match makes the name ambiguous.
    if (found != nullptr) return nullptr;
    found = &node;
  }
  return found;
}

}  // namespace veskctl
