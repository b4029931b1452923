// Commands as a user names them on the command line: by their name string, in any case and
// without the trailing blank some names carry, or by their code.
#pragma once

#include <string>

#include "protocol/catalogue.h"

namespace veskctl {

std::string TrimTrailingBlanks(std::string text);

// The catalogue row of a name (any case, trailing blanks optional) or a code ("0x" and hex
// digits, or decimal digits); null for anything else.
const vesk::CatalogueEntry* ResolveCommand(const std::string& target);

}  // namespace veskctl
