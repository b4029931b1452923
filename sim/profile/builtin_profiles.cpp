/*
 * Holds a fixed table of profile texts and hands it out by reference. An entry is plain JSON that
 * takes the same route as a profile read from disk: LoadProfile finds it by name and passes its
 * text to the profile parser. A misspelt key or a number out of range therefore compiles here and
 * shows up when that profile is loaded.
 */
#include "sim/profile/builtin_profiles.h"

namespace vesk::sim {

// Every model key left out takes the default firmware's value; the profiles below only say
// how a firmware differs from it.
const std::vector<BuiltinProfile>& BuiltinProfiles() {
  // Built on the first call and kept until the process ends, so the returned reference and the
  // literals it points to stay valid. Names are listed to the user in this order. A raw literal
  // ends at the first closing parenthesis followed directly by a double quote, so a description
  // whose last character is a closing parenthesis would cut its JSON short.
  static const std::vector<BuiltinProfile> kProfiles = {
      {"default", R"({
  "description": "Provisioned firmware 6.0.3.1120 answering every command",
  "device": { "present": true, "driver_version": [6, 0, 0, 1179] },
  "clients": {
    "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": { "max_message_length": 4096, "model": {} },
    "309DCDE8-CCB1-4062-8F78-600115A34327": { "max_message_length": 4096, "model": {} }
  }
})"},
      {"v5", R"({
  "description": "Provisioned firmware 5.2.0.1020: first-generation connectivity data, 48-byte version reply",
  "device": { "driver_version": [5, 2, 0, 1020] },
  "clients": {
    "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {
      "max_message_length": 4096,
      "model": { "version": "5.2.0.1020", "bios_version": "VSKB.1.01.0031.2008.1104" }
    },
    "309DCDE8-CCB1-4062-8F78-600115A34327": {
      "max_message_length": 4096,
      "model": { "version": "5.2.0.1020", "fwu": { "layout": 48 } }
    }
  }
})"},
      {"v2", R"({
  "description": "Provisioned firmware 2.5.1.1045: the oldest command set, 47-byte version reply",
  "device": { "driver_version": [2, 5, 0, 1045] },
  "clients": {
    "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {
      "max_message_length": 4096,
      "model": {
        "version": "2.5.1.1045",
        "interface_version": [1, 0],
        "bios_version": "VSKB.0.09.0012.2007.0611",
        "provisioning": { "mode": 2, "tls_mode": 1 }
      }
    },
    "309DCDE8-CCB1-4062-8F78-600115A34327": {
      "max_message_length": 4096,
      "model": { "version": "2.5.1.1045", "fwu": { "layout": 47, "hw_sku": 0 } }
    }
  }
})"},
      {"unprovisioned", R"({
  "description": "Firmware 6.0.3.1120 fresh from the factory: not provisioned, no audit record",
  "clients": {
    "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {
      "max_message_length": 4096,
      "model": {
        "provisioning": { "state": 0, "ztc_enabled": false },
        "statuses": { "0x04000027": 2, "0x04000050": 2 }
      }
    },
    "309DCDE8-CCB1-4062-8F78-600115A34327": { "max_message_length": 4096, "model": {} }
  }
})"},
      {"absent", R"({
  "description": "A machine without the VESK driver",
  "device": { "present": false }
})"},
  };
  return kProfiles;
}

}  // namespace vesk::sim
