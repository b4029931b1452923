/*
 * Assembles the two client GUIDs byte by byte, so their layout does not depend on the host's byte
 * order.
 */
#include "protocol/client_guids.h"

namespace vesk {

ClientGuid MakeGuid(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]) {
  ClientGuid g{};
  // Lowest byte first: 0x12F80028 is stored as 28 00 F8 12, whereas data4 is copied in the order
  // given.
  for (uint32_t i = 0; i < 4; ++i) g.bytes[i] = static_cast<uint8_t>(data1 >> (8 * i));
  g.bytes[4] = static_cast<uint8_t>(data2);
  g.bytes[5] = static_cast<uint8_t>(data2 >> 8);
  g.bytes[6] = static_cast<uint8_t>(data3);
  g.bytes[7] = static_cast<uint8_t>(data3 >> 8);
  for (uint32_t i = 0; i < 8; ++i) g.bytes[8 + i] = data4[i];
  return g;
}

const ClientGuid kXoltClientGuid =
    MakeGuid(0x12F80028, 0xB4B7, 0x4B2D, {0xAC, 0xA8, 0x46, 0xE0, 0xFF, 0x65, 0x81, 0x4C});
const ClientGuid kFirmwareUpdateClientGuid =
    MakeGuid(0x309DCDE8, 0xCCB1, 0x4062, {0x8F, 0x78, 0x60, 0x01, 0x15, 0xA3, 0x43, 0x27});

}  // namespace vesk
