/*
 * Checks which folders PathResolver picks for a given environment. The resolver takes its
 * variables through a lookup function, so the tests hand it one backed by a map instead of
 * changing the process environment. Only the returned paths are compared, as the tests create no
 * folders.
 */
#include "weft/paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace weft {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  // Holds its own copy of the map, because vars is gone once env_of returns and the lookup is
  // called after that.
  return [vars](const std::string& k) -> std::optional<std::string> {
    auto it = vars.find(k);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PathResolver, FollowsXdgWithHomeFallbacks) {
  const std::string id = "vn.edu.moravine.student";
  struct Case {
    std::map<std::string, std::string> env;
    const char* data;  // nullptr: an error
    const char* logs;
  };
  const Case cases[] = {
      {{{"HOME", "/home/an"}}, "/home/an/.local/share/vn.edu.moravine.student",
       "/home/an/.local/state/vn.edu.moravine.student/logs"},
      {{{"HOME", "/home/an"}, {"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}},
       "/d/vn.edu.moravine.student", "/s/vn.edu.moravine.student/logs"},
      // Relative or empty XDG values are ignored.
      {{{"HOME", "/home/an"}, {"XDG_DATA_HOME", "rel"}, {"XDG_STATE_HOME", ""}},
       "/home/an/.local/share/vn.edu.moravine.student",
       "/home/an/.local/state/vn.edu.moravine.student/logs"},
      // XDG set but no home: still fine.
      {{{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}}, "/d/vn.edu.moravine.student",
       "/s/vn.edu.moravine.student/logs"},
      {{}, nullptr, nullptr},
      {{{"HOME", "relative"}}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    PathResolver p(id, env_of(c.env));
    auto data = p.app_data_dir();
    auto logs = p.app_log_dir();
    // A null data marks the whole row as failing: with no variables, or with just a relative HOME,
    // neither folder can be resolved.
    if (c.data == nullptr) {
      EXPECT_FALSE(data.ok());
      EXPECT_FALSE(logs.ok());
      continue;
    }
    ASSERT_TRUE(data.ok()) << data.error();
    EXPECT_EQ(data.value(), c.data);
    EXPECT_EQ(logs.value(), c.logs);
  }
}

TEST(PathResolver, RuntimeFolderFallsBackPerUser) {
  EXPECT_EQ(PathResolver("x", env_of({{"XDG_RUNTIME_DIR", "/run/user/7"}})).runtime_dir().value(),
            "/run/user/7");
  auto fallback = PathResolver("x", env_of({})).runtime_dir().value().string();
  // With position 0, rfind can match at the start only, so it gives 0 for the prefix and npos
  // otherwise. What follows the prefix is not checked.
  EXPECT_EQ(fallback.rfind("/tmp/weft-", 0), 0u);
}

}  // namespace
}  // namespace weft
