#include "framework/field_string.h"

#include <cstring>
#include <utility>

#include "framework/value_text.h"

namespace vesk {

FieldString::FieldString(std::string name, std::string value)
    : value_(std::move(value)), name_(std::move(name)) {}

FieldString::FieldString(uint32_t status) : name_("Status") {
  AppendSignedDecimal(value_, status);
}

FieldString::FieldString(const FieldString& other)
    : value_(other.value_), childCount_(0), name_(other.name_) {
  children_.reserve(static_cast<size_t>(other.childCount_));
  for (int32_t i = 0; i < other.childCount_; ++i) {
    children_.push_back(other.child(i));
    ++childCount_;
  }
}

FieldString::FieldString(FieldString&& other) noexcept
    : children_(std::move(other.children_)),
      value_(std::move(other.value_)),
      childCount_(other.childCount_),
      name_(std::move(other.name_)) {
  other.children_.clear();
  other.childCount_ = 0;
}

FieldString::~FieldString() = default;

void FieldString::Swap(FieldString& other) noexcept {
  children_.swap(other.children_);
  value_.swap(other.value_);
  std::swap(childCount_, other.childCount_);
  name_.swap(other.name_);
}

FieldString& FieldString::AddNode(std::string_view name) {
  const size_t index = static_cast<size_t>(childCount_);
  if (index == children_.size()) children_.emplace_back(std::string(), std::string());
  FieldString& node = children_[index];
  node.name_.assign(name.data(), name.size());
  node.value_.clear();
  node.childCount_ = 0;
  ++childCount_;
  return node;
}

void FieldString::AddField(std::string name, std::string value) {
  FieldString& node = AddNode(std::string_view());
  node.name_.swap(name);
  node.value_.swap(value);
}

void FieldString::AddField(const FieldString& node) {
  // Copied first: node may be one of this node's own children, which appending can move.
  FieldString copy(node);
  AddField(std::move(copy));
}

void FieldString::AddField(FieldString&& node) {
  FieldString taken(std::move(node));
  AddNode(std::string_view()).Swap(taken);
}

std::string FieldString::ToString(int32_t indent) const {
  std::string out(RenderedLength(indent), '\0');
  Render(&out[0], indent);
  return out;
}

size_t FieldString::RenderedLength(int32_t indent) const {
  size_t length = indent > 0 ? static_cast<size_t>(indent) : 0;
  if (childCount_ != 0) {
    if (!name_.empty()) length += name_.size() + 2;
    for (int32_t i = 0; i < childCount_; ++i) length += child(i).RenderedLength(indent + 1);
  } else if (indent >= 0 || !name_.empty()) {
    length += name_.size() + 3 + value_.size() + 1;
  }
  return length;
}

namespace {
char* Put(char* out, const std::string& text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
}  // namespace

char* FieldString::Render(char* out, int32_t indent) const {
  if (indent > 0) {
    std::memset(out, '\t', static_cast<size_t>(indent));
    out += indent;
  }
  if (childCount_ != 0) {
    if (!name_.empty()) {
      out = Put(out, name_);
      *out++ = ':';
      *out++ = '\n';
    }
    for (int32_t i = 0; i < childCount_; ++i) out = child(i).Render(out, indent + 1);
  } else if (indent >= 0 || !name_.empty()) {
    // A root (negative indent, no name) without children renders as nothing at all.
    out = Put(out, name_);
    std::memcpy(out, " = ", 3);
    out = Put(out + 3, value_);
    *out++ = '\n';
  }
  return out;
}

void FieldString::Clear() {
  // The storage kept for later trees goes too.
  std::vector<FieldString>().swap(children_);
  childCount_ = 0;
}

}  // namespace vesk
