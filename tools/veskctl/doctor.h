// Why a machine has no device or firmware client, from the device client's own words.
#pragma once

namespace veskctl {

struct Context;

// --verbose: for each firmware client the session lacks, connects once more with the device
// client's diagnostics on and puts its "VESK Error: " lines on standard error.
void ExplainMissingClients(Context& c);

}  // namespace veskctl
