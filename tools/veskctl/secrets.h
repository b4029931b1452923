// The two secrets the firmware hands out: the local system account's password and the
// connectivity service's authorisation code. The library shows both as "********"; the tool
// decodes them from raw records when asked to, and masks them in captured replies so that a
// capture can be shared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/value_text.h"
#include "tools/veskctl/result_tree.h"

namespace veskctl {

using Bytes = std::vector<uint8_t>;

// What the library shows, and a masked capture holds, in place of a secret.
using vesk::kMaskedSecretText;

// Which result leaf, if any, holds a secret of this command; null for none.
const char* SecretLeafName(uint32_t code);
// The clear text of the command's secret, decoded from its stored raw response (the reply
// for the account query, the normalised record for the connectivity queries). False when the
// record does not hold one (wrong command, short record, firmware status not 0).
bool RevealSecret(uint32_t code, const uint8_t* raw, uint32_t size, std::string* secret);
// Puts the clear secret, decoded from the raw record, into the command's secret leaf of the
// parsed result: the one top-level leaf of that name, when it shows the library's mask. True
// when it did; the tree is left as it was otherwise.
bool RevealSecretInResult(uint32_t code, const uint8_t* raw, uint32_t size,
                          std::vector<ResultNode>* result);

// Masks the secret in a reply as it came over the wire, keeping the reply's length: the
// password field becomes "********", each character of the authorisation code a '*'. An
// empty secret stays empty, so a replay shows exactly what the original run showed. True
// when the reply was changed.
bool MaskSecretInReply(Bytes* reply);

// Where a reply as it came over the wire holds a secret, as far as the reply reaches: the
// whole password field of the account reply, the characters of the connectivity replies'
// authorisation code. Empty for other replies and for an empty secret.
struct SecretSpan {
  uint32_t offset;
  uint32_t length;
  const char* what;
};
std::vector<SecretSpan> SecretSpansInReply(const uint8_t* reply, uint32_t size);

}  // namespace veskctl
