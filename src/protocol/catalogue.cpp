/*
 * Expands the command table into an array in registry order, so a Row value is also the index of
 * its entry, and searches it linearly by code.
 */
#include "protocol/catalogue.h"

namespace vesk {

const CatalogueEntry kCatalogue[kCatalogueSize] = {
#define VESK_CATALOGUE_ENTRY(Name, Text, Code, Version, Platform, Type, Request, Capacity) \
  {Text, Code, Version, Platform, Type, Request, Capacity},
    VESK_CATALOGUE(VESK_CATALOGUE_ENTRY)
#undef VESK_CATALOGUE_ENTRY
};

// On a miss *row keeps its old value.
bool FindRow(uint32_t code, Row* row) {
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    if (kCatalogue[i].code == code) {
      *row = static_cast<Row>(i);
      return true;
    }
  }
  return false;
}

const CatalogueEntry* FindCatalogueEntry(uint32_t code) {
  Row row{};
  return FindRow(code, &row) ? &CatalogueRow(row) : nullptr;
}

}  // namespace vesk
