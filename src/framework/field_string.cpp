#include "framework/field_string.h"

#include <utility>

namespace vesk {
namespace {

std::string SignedDecimal(uint32_t status) {
  const bool negative = (status & 0x80000000u) != 0;
  // Two's complement magnitude, computed unsigned so that 0x80000000 does not overflow.
  uint32_t magnitude = negative ? (~status + 1u) : status;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

}  // namespace

FieldString::FieldString(std::string name, std::string value)
    : value_(std::move(value)), name_(std::move(name)) {}

FieldString::FieldString(uint32_t status) : value_(SignedDecimal(status)), name_("Status") {}

FieldString::FieldString(const FieldString& other)
    : value_(other.value_), childCount_(0), name_(other.name_) {
  children_.reserve(other.children_.size());
  for (const auto& c : other.children_) {
    children_.push_back(std::make_unique<FieldString>(*c));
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

void FieldString::AddField(std::string name, std::string value) {
  children_.push_back(std::make_unique<FieldString>(std::move(name), std::move(value)));
  ++childCount_;
}

void FieldString::AddField(const FieldString& node) {
  children_.push_back(std::make_unique<FieldString>(node));
  ++childCount_;
}

void FieldString::AddField(FieldString&& node) {
  children_.push_back(std::make_unique<FieldString>(std::move(node)));
  ++childCount_;
}

std::string FieldString::ToString(int32_t indent) const {
  std::string out;
  AppendTo(out, indent);
  return out;
}

void FieldString::AppendTo(std::string& out, int32_t indent) const {
  if (indent > 0) out.append(static_cast<size_t>(indent), '\t');
  if (childCount_ != 0) {
    if (!name_.empty()) {
      out += name_;
      out += ":\n";
    }
    for (const auto& c : children_) c->AppendTo(out, indent + 1);
  } else if (indent >= 0 || !name_.empty()) {
    // A root (negative indent, no name) without children renders as nothing at all.
    out += name_;
    out += " = ";
    out += value_;
    out += '\n';
  }
}

void FieldString::Clear() {
  children_.clear();
  childCount_ = 0;
}

}  // namespace vesk
