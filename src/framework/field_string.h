// One node of a command's result tree: a leaf renders as "name = value", a node with
// children as a "name:" heading followed by its children one tab deeper.
//
// A command fills its tree afresh on every call, mostly with the same shape as the last
// time, so a node keeps the children it had, and their texts' storage, after Recycle: the
// next tree of the same shape is built without allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

  // Appends a child named name, with no value and no children, for the caller to fill in
  // place. The reference holds until this node's next child is appended.
  FieldString& AddNode(std::string_view name);
  // Appends a leaf and returns its value, empty, to be written in place.
  std::string& AddLeaf(std::string_view name) { return AddNode(name).value_; }
  void AddLeaf(std::string_view name, std::string_view value) { AddLeaf(name).append(value); }
  // Drops the children, as Clear does, but keeps them and their storage for the next tree.
  void Recycle() { childCount_ = 0; }

  // The length of ToString(indent), and the same text written at out, which must have room
  // for it; returns the end of what was written.
  size_t RenderedLength(int32_t indent) const;
  char* Render(char* out, int32_t indent) const;

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  std::string& mutableName() { return name_; }
  std::string& mutableValue() { return value_; }
  int32_t childCount() const { return childCount_; }
  const FieldString& child(int32_t index) const { return children_[static_cast<size_t>(index)]; }

 private:
  void Swap(FieldString& other) noexcept;

  // The first childCount_ are the children; the rest are kept from earlier trees.
  std::vector<FieldString> children_;
  std::string value_;
  int32_t childCount_ = 0;
  std::string name_;
};

}  // namespace vesk
