/*
 * Encodes the reply to the firmware update client's version query in one of three layouts, chosen
 * by the model's layout size. The values are gathered first and then written at the offsets of
 * that layout.
 */
#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "sim/firmware/replies.h"

namespace vesk::sim {

ModelAnswer AnswerFirmwareUpdate(const FirmwareModel& m, const uint8_t* request, uint32_t length) {
  // The null and length tests come first, so LoadU32 has four bytes to read.
  if (request == nullptr || length != 4 || LoadU32(request) != 0) {
    return ModelAnswer::Silent("not a version query (a 4-byte word 0)");
  }
  const uint32_t status = FirmwareStatus(m, CatalogueRow(Row::FwuGetVersion).code);
  // With an error status the reply keeps its size and its leading 1, but the values after the
  // status are zero.
  const bool ok = status == 0;
  // A separate firmware version counts only when one was given; otherwise both version fields
  // match.
  const FourPartVersion& fw = m.fwVersionGiven ? m.fwVersion : m.version;
  const uint32_t sku = ok ? m.fwuSku : 0;
  const uint32_t sbx = ok ? m.fwuSbxVersion : 0;
  const uint32_t nbx = ok ? m.fwuNbxVersion : 0;
  const uint32_t vendor = ok ? m.fwuVendor : 0;
  const uint32_t last = ok ? m.fwuLastUpdateStatus : 0;
  const uint32_t hwSku = ok ? m.fwuHwSku : 0;
  const uint16_t interfaces = ok ? m.fwuEnabledUpdateInterfaces : 0;
  const uint16_t extra = ok ? m.fwuExtraWord : 0;

  Bytes reply(m.fwuLayout, 0);
  WireWriter w(reply.data(), m.fwuLayout);
  // Writes two versions of four 16-bit words, 16 bytes in all: from 32, the next field is at 48.
  auto versions = [&](uint32_t at) {
    for (uint32_t i = 0; i < 4; ++i) {
      w.U16(at + 2 * i, ok ? m.version[i] : 0);
      w.U16(at + 8 + 2 * i, ok ? fw[i] : 0);
    }
  };
  if (m.fwuLayout == 47) {
    // The oldest layout: a one-byte lead, no hardware SKU, the update result last.
    w.U8(0, 1);
    w.U32(1, status);
    w.U32(5, sku);
    w.U32(9, sbx);
    w.U32(13, nbx);
    w.U32(17, vendor);
    versions(21);
    w.U16(37, interfaces);
    w.U32(39, last);
    w.U16(43, extra);
  } else if (m.fwuLayout == 48) {
    // No NBX component.
    w.U32(0, 1);
    w.U32(4, status);
    w.U32(8, sku);
    w.U32(12, sbx);
    w.U32(16, vendor);
    w.U32(20, last);
    w.U32(24, hwSku);
    versions(28);
    w.U16(44, interfaces);
    w.U16(46, extra);
  } else {
    w.U32(0, 1);
    w.U32(4, status);
    w.U32(8, sku);
    w.U32(12, sbx);
    w.U32(16, nbx);
    w.U32(20, vendor);
    w.U32(24, last);
    w.U32(28, hwSku);
    versions(32);
    w.U16(48, interfaces);
    w.U16(50, extra);
  }
  return ModelAnswer::With(std::move(reply));
}

}  // namespace vesk::sim
