// The platform's transport and the system texts of its error reports, through the seam.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32_api.h"
#include "sim/win32/stand_in.h"
#include "transport/transport.h"
#include "transport/vesk_win.h"

namespace vesk {
namespace {

using namespace win32;

// Answers every system text with a given one, to see what SystemErrorText makes of it.
class TextApi : public ForwardingWin32 {
 public:
  explicit TextApi(std::u16string text) : ForwardingWin32(PlatformApi()), text_(std::move(text)) {}
  DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD languageId, WCHAR* buffer,
                       DWORD size, va_list*) override {
    lastFlags = flags;
    lastId = messageId;
    lastLanguage = languageId;
    lastSize = size;
    if (text_.size() >= size) return 0;
    for (size_t i = 0; i <= text_.size(); ++i) buffer[i] = static_cast<WCHAR>(text_.c_str()[i]);
    return static_cast<DWORD>(text_.size());
  }
  DWORD lastFlags = 0;
  DWORD lastId = 0;
  DWORD lastLanguage = 0;
  DWORD lastSize = 0;

 private:
  std::u16string text_;
};

TEST(PlatformSeam, SystemErrorTextNarrowsTheSystemsWideText) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {"ASCII with its own line break", u"Access is denied.\r\n", "Access is denied.\r\n"},
      {"Latin-1 units become their byte", u"Zugriff verweigert \u00e4\r\n",
       "Zugriff verweigert \xe4\r\n"},
      {"units past a byte", u"\u0417\u0430 x", "?? x"},
      {"no text", u"", ""},
      {"the longest text that fits", std::u16string(2047, u'a'), std::string(2047, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextApi api(c.text);
    ScopedApiOverride use(api);
    EXPECT_EQ(std::string(SystemErrorText(5)), c.expected);
    EXPECT_EQ(api.lastFlags, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS);
    EXPECT_EQ(api.lastId, 5u);
    EXPECT_EQ(api.lastLanguage, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
    EXPECT_EQ(api.lastSize, 2048u);
  }
  // A text too long for the buffer is no text, and a negative code keeps its bits.
  TextApi api(std::u16string(2048, u'a'));
  ScopedApiOverride use(api);
  EXPECT_STREQ(SystemErrorText(-536870389), "");
  EXPECT_EQ(api.lastId, 0xE000020Bu);
}

// A verbose transport's error line goes through the seam for its system text.
class Reporter : public VESK {
 public:
  Reporter() : VESK(kXoltClientGuid, true) {}
  bool Connect(uint32_t*) override { return false; }
  void Disconnect() override {}
  int32_t Write(const uint8_t*, uint32_t, uint32_t, bool*) override { return -1; }
  int32_t Read(uint8_t*, uint32_t, uint32_t) override { return -1; }
  using VESK::ReportError;
};

TEST(PlatformSeam, ReportErrorPrintsTheStandInsText) {
  SimWin32 machine;
  ScopedApiOverride use(machine);
  Reporter reporter;
  testing::internal::CaptureStdout();
  reporter.ReportError("ReadFile", 6);
  reporter.ReportError("Cannot find VESK device.", 0);
  reporter.ReportError("WriteFile ", 4242);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VESK Error: ReadFile (6): The handle is invalid.\r\n\n"
            "VESK Error: Cannot find VESK device.\n"
            "VESK Error: WriteFile  (4242): \n");
}

}  // namespace
}  // namespace vesk
