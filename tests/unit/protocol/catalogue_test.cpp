// The catalogue and the wire helpers that the library and the device share.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"

namespace vesk {
namespace {

TEST(Catalogue, FindRowNamesEachRowByItsCode) {
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    SCOPED_TRACE(kCatalogue[i].name);
    Row row{};
    ASSERT_TRUE(FindRow(kCatalogue[i].code, &row));
    EXPECT_EQ(static_cast<uint32_t>(row), i);
    EXPECT_EQ(FindCatalogueEntry(kCatalogue[i].code), &kCatalogue[i]);
  }
  // The variable is set beforehand so that a failed lookup that still wrote to it would show.
  Row row = Row::GetPid;
  EXPECT_FALSE(FindRow(0x04000001, &row));
  EXPECT_EQ(row, Row::GetPid) << "left alone";
  EXPECT_EQ(FindCatalogueEntry(0x04000001), nullptr);
  // The firmware-update row is last, apart from the host-interface rows.
  EXPECT_EQ(&CatalogueRow(Row::FwuGetVersion), &kCatalogue[kHostInterfaceRows]);
}

TEST(WireCursor, AReadThatDoesNotFitDoesNothingAndTheFailureSticks) {
  const uint8_t record[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
  WireCursor c(record, sizeof record);
  EXPECT_EQ(c.U8(), 0x01);
  EXPECT_EQ(c.U16(), 0x1234);
  EXPECT_EQ(c.U32(), 0x12345678u);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.remaining(), 1u);
  // A two-byte read with one byte left returns 0 and leaves the offset at 7, which is 1 + 2 + 4;
  // from then on even zero-length reads and skips fail.
  EXPECT_EQ(c.U16(), 0) << "one byte left";
  EXPECT_FALSE(c.ok());
  EXPECT_EQ(c.offset(), 7u) << "where the first failure happened";
  EXPECT_EQ(c.U8(), 0) << "the byte that is there is not read after a failure";
  EXPECT_EQ(c.Span(0), nullptr);
  EXPECT_FALSE(c.Skip(0));

  // A null record counts as empty whatever length comes with it, so skipping 0 works and skipping
  // 1 fails.
  WireCursor empty(nullptr, 16);
  EXPECT_EQ(empty.remaining(), 0u);
  EXPECT_TRUE(empty.Skip(0));
  EXPECT_FALSE(empty.Skip(1));
}

TEST(HostInterface, RequestHeader) {
  // The 0xEE fill exposes a header byte left unwritten, even one that should be 0. Code and body
  // length are stored low byte first, at offsets 4 and 8.
  std::vector<uint8_t> header(kHeaderSize, 0xEE);
  WriteRequestHeader(header.data(), 0x0400002D, 4);
  EXPECT_EQ(header, (std::vector<uint8_t>{1, 1, 0, 0, 0x2D, 0, 0, 0x04, 4, 0, 0, 0}));
}

}  // namespace
}  // namespace vesk
