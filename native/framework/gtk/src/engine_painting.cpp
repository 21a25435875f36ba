/*
 * Reads the environment and /dev/dri into a PaintingFacts, from which paint_on_cpu decides. The
 * lookup and the entries are passed in, so only painting_facts_here touches the machine.
 */
#include "engine_painting.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace weft::gtk {

namespace {

// Mesa reads any value but an empty one or "0" as yes.
bool mesa_yes(const char* v) { return v && *v && std::string_view(v) != "0"; }

bool software_driver(const char* v) {
  if (!v) return false;
  const std::string_view d(v);
  return d == "llvmpipe" || d == "softpipe" || d == "swrast";
}

}  // namespace

bool paint_on_cpu(const PaintingFacts& facts) {
  // False here means that the user's value is left alone, not that the GPU is chosen.
  if (facts.switch_set) return false;
  return facts.software_forced || !facts.render_node;
}

PaintingFacts painting_facts(const std::function<const char*(const char*)>& getenv,
                             const std::vector<std::pair<std::string, bool>>& dri_entries) {
  PaintingFacts f;
  // Being set is enough, even to an empty value or "0".
  f.switch_set = getenv(kCpuPaintingSwitch) != nullptr;
  f.software_forced = mesa_yes(getenv("LIBGL_ALWAYS_SOFTWARE")) || software_driver(getenv("GALLIUM_DRIVER"));
  // A usable /dev/dri/renderD128 counts; card0 does not.
  for (const auto& [path, usable] : dri_entries) {
    if (usable && std::filesystem::path(path).filename().string().starts_with("renderD")) f.render_node = true;
  }
  return f;
}

PaintingFacts painting_facts_here() {
  std::vector<std::pair<std::string, bool>> entries;
  std::error_code ec;
  // With ec, a missing /dev/dri gives no entries instead of an exception, and so no render node.
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string path = e.path().string();
    entries.emplace_back(path, ::access(path.c_str(), R_OK | W_OK) == 0);
  }
  return painting_facts([](const char* name) { return static_cast<const char*>(std::getenv(name)); }, entries);
}

}  // namespace weft::gtk
