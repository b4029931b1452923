#include <memory>
#include <string>
#include <vector>

#include "tools/veskctl/renderer.h"

namespace veskctl {

std::unique_ptr<Renderer> MakeTextRenderer(Console& console);
std::unique_ptr<Renderer> MakeJsonRenderer(Console& console);
std::unique_ptr<Renderer> MakePrometheusRenderer(Console& console);
std::unique_ptr<Renderer> MakePrometheusFleetRenderer(Console& console);

namespace {

struct OutputForm {
  const char* name;
  std::unique_ptr<Renderer> (*make)(Console&);
};

// The default first.
const OutputForm kOutputForms[] = {
    {"normal", MakeTextRenderer},
    {"json", MakeJsonRenderer},
    {"prometheus", MakePrometheusRenderer},
    // The fleet's series alone, for fleets too large for every query's series.
    {"prometheus-fleet", MakePrometheusFleetRenderer},
};

}  // namespace

std::unique_ptr<Renderer> MakeRenderer(const std::string& form, Console& console) {
  for (const OutputForm& f : kOutputForms) {
    if (form == f.name) return f.make(console);
  }
  return nullptr;
}

std::vector<std::string> OutputForms() {
  std::vector<std::string> names;
  for (const OutputForm& f : kOutputForms) names.push_back(f.name);
  return names;
}

}  // namespace veskctl
