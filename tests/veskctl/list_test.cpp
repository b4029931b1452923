// veskctl list: the registered commands, in the catalogue's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/cli_helpers.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using nlohmann::json;

// Both forms are compared with kCatalogue entry by entry at the same index, which checks the order
// along with the contents.
TEST_F(VeskctlTest, ListShowsTheCatalogueInOrderOnTheDefaultFirmware) {
  const RunResult r = Veskctl({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("simulated"), std::string::npos) << r.err;
  std::vector<std::string> rows = Lines(r.out);
  ASSERT_FALSE(rows.empty());
  rows.erase(rows.begin());  // the column heading
  // Must stop the test on a mismatch, as the loop indexes rows by catalogue position.
  ASSERT_EQ(rows.size(), vesk::kCatalogueSize) << r.out;
  for (uint32_t i = 0; i < vesk::kCatalogueSize; ++i) {
    const vesk::CatalogueEntry& e = vesk::kCatalogue[i];
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
    // Bit 0 chooses action or query and bit 1 adds the parameter: type 3 reads "action, takes a
    // parameter", type 0 "query".
    const std::string type = std::string((e.type & 1) ? "action" : "query") +
                             ((e.type & 2) ? ", takes a parameter" : "");
    EXPECT_EQ(rows[i].rfind(code, 0), 0u) << rows[i];
    // The blank after the type matters: "query " is not found in "query, takes a parameter".
    EXPECT_NE(rows[i].find("  " + type + " "), std::string::npos) << rows[i];
    // Compares the row's tail, not its last word, because a command name may contain a blank.
    EXPECT_EQ(rows[i].substr(rows[i].size() - std::string(e.name).size()), e.name) << rows[i];
    // The parameter's size is what the request carries after its 12-byte header.
    const uint32_t size = (e.type & 2) ? e.requestLength - 12 : 0;
    // A request length of 28 gives " 16 bytes "; the leading blank keeps 16 from matching within
    // 116.
    const std::string parameter = size != 0 ? " " + std::to_string(size) + " bytes " : " - ";
    EXPECT_NE(rows[i].find(parameter), std::string::npos) << rows[i];
  }

  const RunResult j = Veskctl({"list", "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["format_version"], 2);
  ASSERT_EQ(doc["commands"].size(), vesk::kCatalogueSize);
  for (uint32_t i = 0; i < vesk::kCatalogueSize; ++i) {
    const vesk::CatalogueEntry& e = vesk::kCatalogue[i];
    EXPECT_EQ(doc["commands"][i]["command"], e.name);
    EXPECT_EQ(doc["commands"][i]["type"], e.type);
    EXPECT_EQ(doc["commands"][i]["parameter_size"], (e.type & 2) ? e.requestLength - 12 : 0);
  }
  // The sizes the tool checks --param against are the ones the library takes.
  EXPECT_EQ(doc["commands"][3]["parameter_size"], 16);
  // Fixed numbers, unlike the loop, which follows the table: here entry 21 needs a request length
  // of 16.
  EXPECT_EQ(doc["commands"][21]["parameter_size"], 4);
}

}  // namespace
}  // namespace veskctl
