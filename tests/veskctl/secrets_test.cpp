// The secrets: revealed from the library's raw records, masked in captured wire replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "tools/veskctl/secrets.h"

namespace veskctl {
namespace {

using vesk::CatalogueRow;
using vesk::Row;

// Builds wire replies byte by byte and checks how their secrets are masked, located and revealed.
// Small helpers append header, numbers and length-prefixed texts, and FixLength then writes the
// total, so it has to run after the last change of size. The account password sits at a fixed
// offset, while the authorisation code moves with the texts before it, so its builder reports
// where it landed. Tests then damage copies of these replies and compare whole buffers, which also
// catches a stray write outside the secret.
constexpr uint32_t kResponseBit = 0x00800000;

// The catalogue holds the request code; the builders add kResponseBit to turn it into a reply
// code.
uint32_t CodeOf(Row row) {
  return CatalogueRow(row).code;
}

// Leaves the length at offset 8 as zero until FixLength fills it in.
Bytes Header(uint32_t code, uint32_t status) {
  Bytes b(16, 0);
  b[0] = b[1] = 1;
  vesk::StoreU32(b.data() + 4, code);
  vesk::StoreU32(b.data() + 12, status);
  return b;
}

// The length counts what follows its own field, status included: an 84-byte account reply stores
// 72.
void FixLength(Bytes* b) {
  vesk::StoreU32(b->data() + 8, static_cast<uint32_t>(b->size() - 12));
}

void Append(Bytes* b, const Bytes& more) {
  b->insert(b->end(), more.begin(), more.end());
}

Bytes U32(uint32_t v) {
  Bytes b(4);
  vesk::StoreU32(b.data(), v);
  return b;
}

// A text is a two-byte length and then its characters, with no terminator, so "enabler" takes 9
// bytes.
Bytes Text(const std::string& s) {
  Bytes b(2 + s.size());
  vesk::StoreU16(b.data(), static_cast<uint16_t>(s.size()));
  if (!s.empty()) std::memcpy(b.data() + 2, s.data(), s.size());
  return b;
}

// The password field is the 33 bytes from 49 to 81. The zero fill supplies the terminator, so a
// password passed here must stay within 32 characters.
Bytes AccountReply(const char* password, uint32_t status = 0) {
  Bytes b = Header(CodeOf(Row::GetLocalSystemAccount) | kResponseBit, status);
  b.resize(84, 0);
  std::memcpy(b.data() + 16, "admin", 5);
  std::memcpy(b.data() + 49, password, std::strlen(password));
  FixLength(&b);
  return b;
}

// A connectivity reply in wire order up to and after the authorisation code; the position
// of the code's length field is returned in *authAt.
Bytes ConnectivityReply(Row row, const std::string& auth, size_t* authAt,
                        uint32_t serviceTypes = 2) {
  Bytes b = Header(CodeOf(row) | kResponseBit, 0);
  b.resize(32, 0xE1);  // enabler identifier
  Append(&b, Text("enabler"));
  Append(&b, U32(7));
  Append(&b, Text("support"));
  Append(&b, U32(serviceTypes));
  for (uint32_t i = 0; i < serviceTypes; ++i) {
    Append(&b, U32(i));
    Append(&b, Text("type " + std::to_string(i)));
  }
  // With the default two service types the code's length field lands at 98: 32 bytes up to the
  // first text, then 9, 4, 9 and 4, two entries of 12, and these 16. The characters start two
  // bytes later, at 100.
  b.resize(b.size() + 16, 0x1D);  // host identifier
  *authAt = b.size();
  Append(&b, Text(auth));
  // Fields after the code let a whole-buffer comparison notice a mask that runs too far.
  Append(&b, U32(1));  // contract count
  Append(&b, Text("contract"));
  FixLength(&b);
  return b;
}

TEST(Secrets, MasksTheAccountPasswordInPlace) {
  Bytes reply = AccountReply("s3cret-P@ss");
  const Bytes original = reply;
  ASSERT_TRUE(MaskSecretInReply(&reply));
  ASSERT_EQ(reply.size(), original.size());
  // Reading up to the first zero shows that exactly eight stars were written, so the 11-character
  // password does not give away its length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 49)), "********");
  // Eight stars cover bytes 49 to 56; without this clearing, the password's last three characters,
  // "@ss", would survive behind them.
  for (size_t i = 49 + 8; i < 49 + 33; ++i) EXPECT_EQ(reply[i], 0) << i;
  EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 49, original.begin()));
  EXPECT_TRUE(std::equal(reply.begin() + 82, reply.end(), original.begin() + 82));

  // An unterminated password is starred whole, so that a replay refuses it as the library did.
  Bytes unterminated = AccountReply("");
  std::fill(unterminated.begin() + 49, unterminated.begin() + 82, 'p');
  ASSERT_TRUE(MaskSecretInReply(&unterminated));
  EXPECT_EQ(std::string(unterminated.begin() + 49, unterminated.begin() + 82),
            std::string(33, '*'));

  // A reply cut inside the password field is refused, and still never keeps what arrived.
  for (const size_t cut : {size_t{50}, size_t{56}, size_t{81}}) {
    // The header still claims the full length here, so the masking has to respect the size of the
    // buffer instead.
    Bytes cutReply(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_TRUE(MaskSecretInReply(&cutReply)) << cut;
    ASSERT_EQ(cutReply.size(), cut);
    const std::string password(cutReply.begin() + 49, cutReply.end());
    // The explicit length of 2 keeps the zero byte in the set; a plain literal would end before
    // it.
    EXPECT_EQ(password.find_first_not_of(std::string("*\0", 2)), std::string::npos) << cut;
    EXPECT_EQ(password.find('s'), std::string::npos) << cut;
  }

  // An empty password shows as empty: masking it would change what a replay shows.
  Bytes empty = AccountReply("");
  EXPECT_FALSE(MaskSecretInReply(&empty));
  EXPECT_EQ(empty, AccountReply(""));
}

TEST(Secrets, StarsTheAuthorisationCodeInPlace) {
  // The reply keeps its length: a shorter or longer one could be refused, or accepted, on
  // replay where the original was not. Zero bytes stay, so the text shown stays the same.
  struct Case {
    const char* name;
    std::string code;
    std::string masked;
  };
  // Stars go by the stored length, not by the first zero: "AB", zero, "CD" becomes two stars,
  // zero, two stars, although the text shown ends at the zero.
  const Case kCases[] = {
      {"a code", "AUTH-CODE-0123456789", std::string(20, '*')},
      {"a code of one character", "A", "*"},
      {"a zero byte inside", std::string("AB\0CD", 5), std::string("**\0**", 5)},
      {"a zero byte first: the library shows it empty", std::string("\0SECRET", 7),
       std::string("\0******", 7)},
  };
  for (Row row : {Row::GetDataForConnectivityService, Row::GetDataForConnectivityServiceV2}) {
    for (const Case& c : kCases) {
      size_t at = 0;
      Bytes reply = ConnectivityReply(row, c.code, &at);
      const Bytes original = reply;
      ASSERT_TRUE(MaskSecretInReply(&reply)) << c.name;
      Bytes expected = original;
      // Skips the two-byte length field, which must keep its value.
      std::copy(c.masked.begin(), c.masked.end(), expected.begin() + static_cast<long>(at + 2));
      EXPECT_EQ(reply, expected) << CatalogueRow(row).name << ": " << c.name;
    }
  }
}

TEST(Secrets, LeavesRepliesAloneThatHoldNoReachableCode) {
  size_t at = 0;
  const Bytes full = ConnectivityReply(Row::GetDataForConnectivityService, "AUTH", &at);
  struct Case {
    const char* name;
    Bytes reply;
  };
  Bytes lying = ConnectivityReply(Row::GetDataForConnectivityService, "AUTH", &at, 1);
  // The count sits at 54, after 32 fixed bytes, a 9-byte text, a number and another 9-byte text.
  // The walk has to stop where the data ends, however many entries are claimed.
  vesk::StoreU32(lying.data() + 32 + 9 + 4 + 9, 0xFFFFFFFF);  // service type count
  Bytes request = full;
  // Differs from the full reply in its code alone, so nothing but the missing response bit can
  // explain the refusal.
  vesk::StoreU32(request.data() + 4, CodeOf(Row::GetDataForConnectivityService));
  size_t emptyAt = 0;
  // The first service type starts at 58, so a cut at 60 falls inside its number.
  const Case kCases[] = {
      {"cut inside the service types", Bytes(full.begin(), full.begin() + 60)},
      {"cut before the code's length",
       Bytes(full.begin(), full.begin() + static_cast<long>(at) + 1)},
      {"service type count beyond the data", lying},
      {"empty code", ConnectivityReply(Row::GetDataForConnectivityService, "", &emptyAt)},
      {"the request code, not the reply code", request},
      {"other command", Header(CodeOf(Row::GetPid) | kResponseBit, 0)},
      {"shorter than a header", Bytes(5, 0)},
  };
  for (const Case& c : kCases) {
    Bytes reply = c.reply;
    EXPECT_FALSE(MaskSecretInReply(&reply)) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

TEST(Secrets, StarsACodeTheLibraryRefusesInPlace) {
  // Shortening such a code would turn a refused reply into an accepted one on replay.
  size_t at = 0;
  const Bytes full = ConnectivityReply(Row::GetDataForConnectivityServiceV2, "ABCDEFGHIJ", &at);
  Bytes cut(full.begin(), full.begin() + static_cast<long>(at + 2 + 4));  // "ABCD" arrived
  // The header now agrees with the shortened data, leaving the code's own length, still 10 with
  // four characters present, as the one false claim.
  FixLength(&cut);
  size_t longAt = 0;
  const Bytes tooLong =
      ConnectivityReply(Row::GetDataForConnectivityService, std::string(300, 'S'), &longAt);
  struct Case {
    const char* name;
    Bytes reply;
    size_t textStart;
    size_t textLength;
  };
  const Case kCases[] = {
      {"cut short by the end of the data", cut, at + 2, 4},
      {"longer than a text slot", tooLong, longAt + 2, 300},
  };
  for (const Case& c : kCases) {
    Bytes reply = c.reply;
    ASSERT_TRUE(MaskSecretInReply(&reply)) << c.name;
    Bytes expected = c.reply;
    // The expected stars cover the characters that arrived, 4 or 300, and the stored length stays
    // as it was.
    std::fill(expected.begin() + static_cast<long>(c.textStart),
              expected.begin() + static_cast<long>(c.textStart + c.textLength), '*');
    EXPECT_EQ(reply, expected) << c.name;
  }
}

TEST(Secrets, FindsTheSecretBytesOfAWireReplyForRawDumps) {
  size_t at = 0;
  const Bytes connectivity =
      ConnectivityReply(Row::GetDataForConnectivityServiceV2, "AUTH-CODE", &at);
  Bytes request = connectivity;
  vesk::StoreU32(request.data() + 4, CodeOf(Row::GetDataForConnectivityServiceV2));
  // The span covers the characters without their length field.
  const uint32_t authStart = static_cast<uint32_t>(at + 2);
  struct Case {
    const char* name;
    Bytes reply;
    uint32_t size;  // of the reply handed over; 0: all of it
    std::vector<std::pair<uint32_t, uint32_t>> spans;
  };
  // The password span is the whole 33-byte field even for six characters, so a dump does not show
  // where the password ends. Cut at 60 bytes, 60 - 49 leaves a span of 11.
  const Case kCases[] = {
      {"the whole password field", AccountReply("s3cret"), 0, {{49, 33}}},
      {"a password field cut by the end of the reply", AccountReply("s3cret"), 60, {{49, 11}}},
      {"an empty password", AccountReply(""), 0, {}},
      {"the authorisation code's characters", connectivity, 0, {{authStart, 9}}},
      {"a code cut by the end of the reply", connectivity, authStart + 4, {{authStart, 4}}},
      {"the request code, not the reply code", request, 0, {}},
      {"another command", Header(CodeOf(Row::GetPid) | kResponseBit, 0), 0, {}},
      {"shorter than a header", Bytes(5, 0), 0, {}},
  };
  for (const Case& c : kCases) {
    const uint32_t size = c.size != 0 ? c.size : static_cast<uint32_t>(c.reply.size());
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (const SecretSpan& span : SecretSpansInReply(c.reply.data(), size)) {
      // A span past the size handed over would make a dump reach beyond the received bytes.
      EXPECT_LE(span.offset + span.length, size) << c.name;
      found.emplace_back(span.offset, span.length);
    }
    EXPECT_EQ(found, c.spans) << c.name;
  }
}

TEST(Secrets, RevealsFromTheRawRecords) {
  std::string secret;
  const Bytes account = AccountReply("s3cret-P@ss");
  ASSERT_TRUE(RevealSecret(CodeOf(Row::GetLocalSystemAccount), account.data(),
                           static_cast<uint32_t>(account.size()), &secret));
  EXPECT_EQ(secret, "s3cret-P@ss");

  for (Row row : {Row::GetDataForConnectivityService, Row::GetDataForConnectivityServiceV2}) {
    // Unlike the wire reply, the raw record has the code at a fixed place: length at 1358,
    // characters from 1360. Its header stays zero, so the command is known from the argument
    // alone.
    Bytes record(CatalogueRow(row).capacity, 0);
    vesk::StoreU16(record.data() + 1358, 4);
    std::memcpy(record.data() + 1360, "CODE", 4);
    ASSERT_TRUE(
        RevealSecret(CodeOf(row), record.data(), static_cast<uint32_t>(record.size()), &secret));
    EXPECT_EQ(secret, "CODE");
  }

  // A firmware status other than 0 leaves the reply as received: no secret to decode.
  const Bytes refused = AccountReply("s3cret-P@ss", 1);
  EXPECT_FALSE(RevealSecret(CodeOf(Row::GetLocalSystemAccount), refused.data(),
                            static_cast<uint32_t>(refused.size()), &secret));
  // Sixty bytes hold all 11 characters, 49 to 59, but not the whole password field, and that is
  // enough to refuse.
  EXPECT_FALSE(RevealSecret(CodeOf(Row::GetLocalSystemAccount), account.data(), 60, &secret));
  // An 84-byte record ends long before offset 1358, where the code's length would be.
  EXPECT_FALSE(RevealSecret(CodeOf(Row::GetDataForConnectivityService), account.data(),
                            static_cast<uint32_t>(account.size()), &secret));
  EXPECT_FALSE(RevealSecret(CodeOf(Row::GetPid), account.data(),
                            static_cast<uint32_t>(account.size()), &secret));
}

TEST(Secrets, RevealsIntoTheSecretLeafOnly) {
  const uint32_t code = CodeOf(Row::GetLocalSystemAccount);
  // The line break and the "Status = 0" after it would read as a separate result line if the
  // password were revealed without escaping.
  const Bytes account = AccountReply("s3cret\nStatus = 0");
  struct Case {
    const char* name;
    std::string text;
    std::string revealed;  // empty: left as it was
  };
  // The last case has a password in the raw record but an empty leaf in the text: a leaf that does
  // not show the mask is not filled in.
  const Case kCases[] = {
      {"the password leaf", "Status = 0\nUsername = admin\nPassword = ********\n",
       "Status = 0\nUsername = admin\nPassword = s3cret\\nStatus = 0\n"},
      {"a user name that looks like a password line stays as it is",
       "Status = 0\nUsername = admin\\nPassword = ********\nPassword = ********\n",
       "Status = 0\nUsername = admin\\nPassword = ********\nPassword = s3cret\\nStatus = 0\n"},
      {"two password leaves: neither is known to be the secret",
       "Status = 0\nPassword = ********\nPassword = ********\n", ""},
      {"an empty password", "Status = 0\nUsername = admin\nPassword = \n", ""},
  };
  for (const Case& c : kCases) {
    std::vector<ResultNode> tree = ParseResultText(c.text);
    const bool revealed =
        RevealSecretInResult(code, account.data(), static_cast<uint32_t>(account.size()), &tree);
    EXPECT_EQ(revealed, !c.revealed.empty()) << c.name;
    // An untouched tree must render back to the very text it was parsed from, so a refusal has to
    // leave no trace.
    EXPECT_EQ(RenderResultText(tree), revealed ? c.revealed : c.text) << c.name;
  }
}

}  // namespace
}  // namespace veskctl
