/*
 * Checks that overrides meant for the engine stay out of the environment handed to other programs.
 * The one test fixes a starting state, overrides it, then compares what getenv sees with the lists
 * built for outside programs. The order matters: the starting values must be in place before the
 * first override, because those are what the outside lists have to bring back.
 */
#include "weft/child_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool has(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}

bool names(const std::vector<std::string>& env, const std::string& name) {
  return std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

TEST(ChildEnv, OtherProgramsGetTheValuesFromBeforeTheOverride) {
  ::setenv("WEFT_CHILD_ENV_SET", "before", 1);
  ::unsetenv("WEFT_CHILD_ENV_UNSET");
  weft::set_for_engine_processes("WEFT_CHILD_ENV_SET", "engine");
  weft::set_for_engine_processes("WEFT_CHILD_ENV_UNSET", "engine");
  // A second override does not take the first one's value as the original.
  weft::set_for_engine_processes("WEFT_CHILD_ENV_SET", "engine again");

  // This process (and so the engine's processes) sees the overrides.
  EXPECT_STREQ(std::getenv("WEFT_CHILD_ENV_SET"), "engine again");
  EXPECT_STREQ(std::getenv("WEFT_CHILD_ENV_UNSET"), "engine");

  std::vector<std::string> keep;
  std::vector<char*> envp = weft::outside_envp(keep);
  EXPECT_TRUE(has(keep, "WEFT_CHILD_ENV_SET=before"));
  // Exactly one entry: with two, the receiving program would decide which value wins.
  EXPECT_EQ(std::count_if(keep.begin(), keep.end(), [](const std::string& e) { return e.rfind("WEFT_CHILD_ENV_SET=", 0) == 0; }), 1);
  // It was unset before its override, so it has to be absent, not present with an empty value.
  EXPECT_FALSE(names(keep, "WEFT_CHILD_ENV_UNSET"));
  ASSERT_FALSE(envp.empty());
  EXPECT_EQ(envp.back(), nullptr);
  // One pointer for each string plus the null that ends an envp array.
  EXPECT_EQ(envp.size(), keep.size() + 1);

  // Everything else passes through unchanged.
  ::setenv("WEFT_CHILD_ENV_OTHER", "a=b", 1);
  // Only the first = parts name from value, so the second one belongs to the value.
  EXPECT_TRUE(has(weft::outside_environment(), "WEFT_CHILD_ENV_OTHER=a=b"));
}

}  // namespace
