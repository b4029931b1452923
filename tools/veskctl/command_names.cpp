#include "tools/veskctl/command_names.h"

#include <cctype>
#include <cstdint>

#include "sim/text/hex.h"

namespace veskctl {

namespace {

std::string Folded(const std::string& text) {
  std::string out = TrimTrailingBlanks(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const vesk::CatalogueEntry* ResolveCommand(const std::string& target) {
  uint32_t code = 0;
  if (vesk::sim::ParseCode(target, &code)) return vesk::FindCatalogueEntry(code);
  const std::string wanted = Folded(target);
  for (const vesk::CatalogueEntry& entry : vesk::kCatalogue) {
    if (Folded(entry.name) == wanted) return &entry;
  }
  return nullptr;
}

}  // namespace veskctl
