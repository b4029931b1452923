// One node of a command's result tree: a leaf renders as "name = value", a node with
// children as a "name:" heading followed by its children one tab deeper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class FieldString {
 public:
  FieldString(std::string name, std::string value);
  // A "Status" leaf whose value is the status as a signed decimal number.
  explicit FieldString(uint32_t status);
  // Deep copy: every child is copied, recursively.
  FieldString(const FieldString& other);
  // The moved-from node is left empty.
  FieldString(FieldString&& other) noexcept;
  FieldString& operator=(const FieldString&) = delete;
  virtual ~FieldString();

  // Appends a leaf.
  virtual void AddField(std::string name, std::string value);
  // Appends a deep copy of node; the caller keeps its node.
  virtual void AddField(const FieldString& node);
  // Appends node itself, for a group its formatter has finished with.
  void AddField(FieldString&& node);
  // The node and its subtree as lines; indent <= 0 puts no tabs before this node.
  virtual std::string ToString(int32_t indent) const;
  // Destroys all children; name and value stay.
  virtual void Clear();

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  int32_t childCount() const { return childCount_; }
  const FieldString& child(int32_t index) const { return *children_[static_cast<size_t>(index)]; }

 private:
  void AppendTo(std::string& out, int32_t indent) const;

  std::vector<std::unique_ptr<FieldString>> children_;
  std::string value_;
  int32_t childCount_ = 0;
  std::string name_;
};

}  // namespace vesk
