// The firmware clients the library connects to, by GUID.
#pragma once

#include <cstdint>

namespace vesk {

// A GUID in the platform's layout: a 32-bit, a 16-bit and a 16-bit field, each
// little-endian, then 8 bytes.
struct ClientGuid {
  uint8_t bytes[16];
};

ClientGuid MakeGuid(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]);

// {12F80028-B4B7-4B2D-ACA8-46E0FF65814C}: the host-interface (XOLT) client.
extern const ClientGuid kXoltClientGuid;
// {309DCDE8-CCB1-4062-8F78-600115A34327}: the firmware-update client.
extern const ClientGuid kFirmwareUpdateClientGuid;

}  // namespace vesk
