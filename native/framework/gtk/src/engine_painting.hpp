#pragma once
// Whether the web engine paints pages on the CPU. Without a GPU the engine's
// GPU painting runs on Mesa's software GL, which is the CPU as well, and the
// shader programs that GL compiles for every kind of drawing stay in the web
// process: some 50 MB on the sign-in screen alone. Pure decisions; the
// backend reads the machine and applies them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace weft::gtk {

// What the choice depends on.
struct PaintingFacts {
  // The engine's own switch, when the user set it: their choice stands.
  bool switch_set = false;
  // Mesa told to draw in software (LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER
  // naming a software driver).
  bool software_forced = false;
  // A GPU render node this process may open (/dev/dri/renderD*).
  bool render_node = false;
};

// The engine's switch that keeps its painting on the CPU.
inline constexpr const char* kCpuPaintingSwitch = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool paint_on_cpu(const PaintingFacts& facts);

// The facts from an environment lookup (nullptr: unset) and the render
// nodes' paths, each with whether it can be opened for reading and writing.
PaintingFacts painting_facts(const std::function<const char*(const char*)>& getenv,
                             const std::vector<std::pair<std::string, bool>>& dri_entries);

// This process's facts.
PaintingFacts painting_facts_here();

}  // namespace weft::gtk
