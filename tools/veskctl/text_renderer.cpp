// The normal output: the library's texts as they are, sections under headings, hex dumps.
#include <memory>
#include <string>

#include <VeskCommands.h>

#include "sim/text/hex.h"
#include "tools/veskctl/command_names.h"
#include "tools/veskctl/console.h"
#include "tools/veskctl/renderer.h"
#include "tools/veskctl/status_text.h"

namespace veskctl {

namespace {

using vesk::sim::CodeText;
using vesk::sim::FormatHex;

std::string Heading(const CommandResult& r) {
  std::string heading = "=== " + TrimTrailingBlanks(r.name) + " (" + CodeText(r.what.code) + ")";
  if (r.what.item != nullptr) {
    heading += " " + std::string(r.what.item) + " " + std::to_string(r.what.itemValue);
  }
  return heading + " ===\n";
}

// The body of a section: the result, or why there is none.
std::string SectionBody(const CommandResult& r) {
  if (r.asking != Asking::kAsked) return std::string(NotAskedReason(r.asking)) + "\n";
  if (r.status == VESK_STATUS_SUCCESS) return r.text;
  if (r.status == VESK_STATUS_NOT_SUPPORTED) return StatusName(r.status) + "\n";
  return "failed: " + StatusText(r.status) + "\n";
}

class TextRenderer : public Renderer {
 public:
  explicit TextRenderer(Console& console) : console_(console) {}

  void Versions(const veskctl::Versions& v) override { console_.Write(VersionsText(v)); }

  void CommandList(const std::vector<ListedCommand>& rows) override {
    std::string text = "CODE        TYPE                       PARAMETER  NAME\n";
    for (const ListedCommand& row : rows) {
      std::string type = TypeText(row.type);
      type.resize(26, ' ');
      std::string parameter =
          row.parameterSize != 0 ? std::to_string(row.parameterSize) + " bytes" : "-";
      parameter.resize(10, ' ');
      text += CodeText(row.code) + "  " + type + " " + parameter + " " + row.name + "\n";
    }
    console_.Write(text);
  }

  void Result(const CommandResult& r) override {
    if (r.asking == Asking::kAsked && r.status == VESK_STATUS_SUCCESS) console_.Write(r.text);
  }

  void BeginSections() override {}

  void Section(const CommandResult& r) override {
    console_.Write((sections_ ? "\n" : "") + Heading(r) + SectionBody(r));
    // A slow firmware may take seconds for the next one: what is done is on the screen.
    console_.Flush();
    sections_ = true;
  }

  void Raw(const RawExchange& raw) override {
    if (raw.status != VESK_STATUS_SUCCESS) return;
    console_.Write(FormatHex(raw.reply.data(), raw.reply.size(), " ", 16, raw.hidden) + "\n");
  }

  void BeginChecks() override {}

  void Check(const DoctorCheck& c) override {
    std::string line = std::string(c.ok ? "ok      " : "FAILED  ") + c.check;
    if (!c.detail.empty()) line += ": " + c.detail;
    line += "\n";
    if (!c.advice.empty()) line += "        try: " + c.advice + "\n";
    console_.Write(line);
    console_.Flush();
  }

  void Diagnostics(const std::vector<std::string>& lines) override {
    if (lines.empty()) return;
    std::string text = "\nThe device client's own diagnostics:\n";
    for (const std::string& line : lines) text += "  " + line + "\n";
    console_.Write(text);
  }

  void End(int, const std::string&) override {}

 private:
  Console& console_;
  bool sections_ = false;
};

}  // namespace

std::unique_ptr<Renderer> MakeTextRenderer(Console& console) {
  return std::make_unique<TextRenderer>(console);
}

}  // namespace veskctl
