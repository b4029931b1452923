// One node of a command's result tree: a leaf renders as "name = value", a node with
// children as a "name:" heading followed by its children one tab deeper.
//
// A command fills its tree afresh on every call, mostly with the same shape as the last
// time, so a node keeps the children it had, and their texts' storage, after Recycle: the
// next tree of the same shape is built without allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text_buffer.h"

namespace vesk {

class FieldString {
 public:
  // Empty name and value, as a tree's root has; it holds no storage.
  FieldString() = default;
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
  FieldString& AddNode(std::string_view name) {
    const size_t index = static_cast<size_t>(childCount_);
    if (index < children_.size()) {
      FieldString& node = children_[index];
      // A tree mostly repeats the last one's shape: the kept child often has its name
      // already, and then only its old value goes.
      if (node.HasName(name)) {
        node.text_.Truncate(name.size() + kSeparatorLength);
        node.childCount_ = 0;
        ++childCount_;
        return node;
      }
    }
    return AddNamedChild(name);
  }
  // Appends a leaf and returns the text its value goes to, by appending: the text ends where
  // the value written so far ends, and what comes before that is not the value's.
  TextBuffer& AddLeaf(std::string_view name) { return AddNode(name).text_; }
  void AddLeaf(std::string_view name, std::string_view value) { AddLeaf(name).append(value); }
  // As AddLeaf, for a name that writeName(text) appends to text: a name made from the
  // device's bytes.
  template <typename WriteName>
  TextBuffer& AddLeafNamed(WriteName writeName) {
    FieldString& node = AddChild();
    try {
      writeName(node.text_);
      node.text_.append(kSeparator, kSeparatorLength);
    } catch (...) {
      // Out of memory: no half name may pass for a whole one when the child is reused.
      node.text_.clear();
      throw;
    }
    node.nameLength_ = node.text_.size() - kSeparatorLength;
    return node.text_;
  }
  // Drops the children, as Clear does, but keeps them and their storage for the next tree.
  void Recycle() { childCount_ = 0; }

  // The length of ToString(indent), and the same text written at out, which must have room
  // for it; returns the end of what was written.
  size_t RenderedLength(int32_t indent) const;
  char* Render(char* out, int32_t indent) const;

  std::string_view name() const { return text_.view().substr(0, nameLength_); }
  std::string_view value() const {
    const size_t at = nameLength_ + kSeparatorLength;
    return text_.size() > at ? text_.view().substr(at) : std::string_view();
  }
  int32_t childCount() const { return childCount_; }
  const FieldString& child(int32_t index) const { return children_[static_cast<size_t>(index)]; }

 private:
  static constexpr char kSeparator[] = " = ";
  static constexpr size_t kSeparatorLength = 3;

  bool HasName(std::string_view name) const;
  // Appends the next child, with no name, value or children yet, reusing a kept one.
  FieldString& AddChild();
  // The next child, named name anew.
  FieldString& AddNamedChild(std::string_view name);
  void Swap(FieldString& other) noexcept;
  // A leaf's line without its indentation and line feed.
  std::string_view Line() const { return text_.empty() ? kSeparator : text_.view(); }

  // The first childCount_ are the children; the rest are kept from earlier trees.
  std::vector<FieldString> children_;
  // The leaf's line: name, " = " and value; empty for a node with neither name nor value.
  TextBuffer text_;
  size_t nameLength_ = 0;
  int32_t childCount_ = 0;
};

inline bool FieldString::HasName(std::string_view name) const {
  return nameLength_ == name.size() && text_.size() >= nameLength_ + kSeparatorLength &&
         (name.empty() || std::memcmp(text_.data(), name.data(), name.size()) == 0);
}

}  // namespace vesk
