#include "framework/field_string.h"

#include <cstring>
#include <utility>

#include "framework/value_text.h"

namespace vesk {

namespace {
// Room for the children of most nodes at once, rather than growing one child at a time.
constexpr size_t kFirstChildren = 8;
}  // namespace

FieldString::FieldString(std::string name, std::string value) : nameLength_(name.size()) {
  // A root has neither, and then needs no storage at all.
  if (name.empty() && value.empty()) return;
  text_.append(name);
  text_.append(kSeparator, kSeparatorLength);
  text_.append(value);
}

FieldString::FieldString(uint32_t status) : nameLength_(6) {
  text_.append("Status = ");
  AppendSignedDecimal(text_, status);
}

FieldString::FieldString(const FieldString& other)
    : text_(other.text_), nameLength_(other.nameLength_) {
  children_.reserve(static_cast<size_t>(other.childCount_));
  for (int32_t i = 0; i < other.childCount_; ++i) {
    children_.push_back(other.child(i));
    ++childCount_;
  }
}

FieldString::FieldString(FieldString&& other) noexcept
    : children_(std::move(other.children_)),
      text_(std::move(other.text_)),
      nameLength_(other.nameLength_),
      childCount_(other.childCount_) {
  other.children_.clear();
  other.nameLength_ = 0;
  other.childCount_ = 0;
}

FieldString::~FieldString() = default;

void FieldString::Swap(FieldString& other) noexcept {
  children_.swap(other.children_);
  text_.swap(other.text_);
  std::swap(nameLength_, other.nameLength_);
  std::swap(childCount_, other.childCount_);
}

FieldString& FieldString::AddChild() {
  const size_t index = static_cast<size_t>(childCount_);
  if (index == children_.size()) {
    if (index == children_.capacity()) children_.reserve(index < 4 ? kFirstChildren : 2 * index);
    children_.emplace_back();
  }
  FieldString& node = children_[index];
  node.text_.clear();
  node.nameLength_ = 0;
  node.childCount_ = 0;
  ++childCount_;
  return node;
}

FieldString& FieldString::AddNamedChild(std::string_view name) {
  FieldString& node = AddChild();
  try {
    node.text_.append(name);
    node.text_.append(kSeparator, kSeparatorLength);
  } catch (...) {
    // Out of memory: no half name may pass for a whole one when the child is reused.
    node.text_.clear();
    throw;
  }
  node.nameLength_ = name.size();
  return node;
}

void FieldString::AddField(std::string name, std::string value) {
  AddLeaf(name, value);
}

void FieldString::AddField(const FieldString& node) {
  // Copied first: node may be one of this node's own children, which appending can move.
  FieldString copy(node);
  AddField(std::move(copy));
}

void FieldString::AddField(FieldString&& node) {
  FieldString taken(std::move(node));
  AddChild().Swap(taken);
}

std::string FieldString::ToString(int32_t indent) const {
  std::string out(RenderedLength(indent), '\0');
  Render(&out[0], indent);
  return out;
}

// A leaf's line and line feed are handled in its parent's loop, without a call of their own:
// most nodes are leaves.
size_t FieldString::RenderedLength(int32_t indent) const {
  size_t length = indent > 0 ? static_cast<size_t>(indent) : 0;
  if (childCount_ != 0) {
    if (nameLength_ != 0) length += nameLength_ + 2;
    const size_t tabs = indent + 1 > 0 ? static_cast<size_t>(indent + 1) : 0;
    for (int32_t i = 0; i < childCount_; ++i) {
      const FieldString& c = child(i);
      length += c.childCount_ == 0 && indent >= -1 ? tabs + c.Line().size() + 1
                                                   : c.RenderedLength(indent + 1);
    }
  } else if (indent >= 0 || nameLength_ != 0) {
    length += Line().size() + 1;
  }
  return length;
}

namespace {
char* PutLine(char* out, size_t tabs, std::string_view line) {
  if (tabs != 0) {
    std::memset(out, '\t', tabs);
    out += tabs;
  }
  std::memcpy(out, line.data(), line.size());
  out += line.size();
  *out++ = '\n';
  return out;
}
}  // namespace

char* FieldString::Render(char* out, int32_t indent) const {
  const size_t tabs = indent > 0 ? static_cast<size_t>(indent) : 0;
  if (childCount_ != 0) {
    if (tabs != 0) {
      std::memset(out, '\t', tabs);
      out += tabs;
    }
    if (nameLength_ != 0) {
      std::memcpy(out, text_.data(), nameLength_);
      out += nameLength_;
      *out++ = ':';
      *out++ = '\n';
    }
    const size_t childTabs = indent + 1 > 0 ? static_cast<size_t>(indent + 1) : 0;
    for (int32_t i = 0; i < childCount_; ++i) {
      const FieldString& c = child(i);
      out = c.childCount_ == 0 && indent >= -1 ? PutLine(out, childTabs, c.Line())
                                               : c.Render(out, indent + 1);
    }
  } else if (indent >= 0 || nameLength_ != 0) {
    // A root (negative indent, no name) without children renders as nothing at all.
    out = PutLine(out, tabs, Line());
  }
  return out;
}

void FieldString::Clear() {
  // The storage kept for later trees goes too.
  std::vector<FieldString>().swap(children_);
  childCount_ = 0;
}

}  // namespace vesk
