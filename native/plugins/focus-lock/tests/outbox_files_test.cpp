// The real file calls keep the outbox's folder open between saves; what the
// path names decides which folder a save flushes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "outbox_fixture.hpp"

namespace moravine::focus_lock {
namespace {

using weft::testing_support::TempFolder;

// Where this process's descriptors under `top` point.
std::vector<std::string> descriptors_under(const fs::path& top) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string t(target, static_cast<std::size_t>(n));
    if (t.rfind(top.string(), 0) == 0) out.push_back(t);
  }
  return out;
}

TEST(OutboxFiles, TheFolderHeldOpenIsAlwaysTheOneThePathNames) {
  struct Case {
    const char* name;
    void (*between)(const fs::path& dir, const fs::path& top);  // done to the folder between two saves
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}},
      {"the folder removed", [](const fs::path& dir, const fs::path&) { fs::remove_all(dir); }},
      {"the folder moved away and another made",
       [](const fs::path& dir, const fs::path& top) {
         fs::rename(dir, top / "moved");
         fs::create_directory(dir);
       }},
      {"a file where the folder was",
       [](const fs::path& dir, const fs::path&) {
         fs::remove_all(dir);
         write_text(dir, "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder top("focus-outbox-files");
    const fs::path dir = top / "data";
    const fs::path file = dir / kOutboxFileName;
    const Outbox first{1, {{1, 5, event_report("s", "A")}}};
    const Outbox second{2, {{1, 5, event_report("s", "A")}, {2, 6, event_report("s", "B")}}};
    {
      PosixOutboxFiles files;
      ASSERT_TRUE(save_outbox(files, file, first).ok());
      ASSERT_TRUE(save_outbox(files, file, first).ok());
      EXPECT_EQ(descriptors_under(top), std::vector<std::string>{dir.string()});
      c.between(dir, top);
      const bool can_write = fs::is_directory(dir) || !fs::exists(dir);
      EXPECT_EQ(save_outbox(files, file, second).ok(), can_write);
      if (can_write) {
        EXPECT_EQ(file_text(file), outbox_text(second));
        // One descriptor, on the folder the path names now: a flush of any
        // other would leave the new name to a power cut.
        EXPECT_EQ(descriptors_under(top), std::vector<std::string>{dir.string()});
      }
      if (fs::exists(top / "moved")) {
        EXPECT_EQ(file_text(top / "moved" / kOutboxFileName), outbox_text(first));
      }
    }
    EXPECT_EQ(descriptors_under(top), std::vector<std::string>{}) << "left open";
  }
}

}  // namespace
}  // namespace moravine::focus_lock
