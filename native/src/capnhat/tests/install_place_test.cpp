/*
 * Table test for the decision whether an installed client may replace its own folder, plus a check
 * of the real folder probe. The table passes in a stub for the write check, so its outcome does
 * not depend on the rights of the machine or on the paths existing.
 */
#include "install_place.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace moravine::capnhat {
namespace {

TEST(InstallPlace, OnlyThePerUserFolderUpdatesItself) {
  const std::filesystem::path data = "/home/an/.local/share/vn.moravine.edu.student";
  struct Case {
    const char* name;
    std::filesystem::path exe;
    std::optional<std::filesystem::path> data_dir;
    bool writable;
    // The full reason expected, or null when the client may update itself.
    std::optional<std::string> disabled;
  };
  const Case cases[] = {
      {"per-user install", data / "app/moravine-student", data, true, std::nullopt},
      {"per-user, spelled with a dot", data / "./app/moravine-student", data, true, std::nullopt},
      {"per-user but read-only", data / "app/moravine-student", data, false,
       "cannot write the install folder " + (data / "app").string() +
           ": Permission denied; a system-wide install gets its updates from the package manager"},
      {"the Debian package", "/usr/bin/moravine-student", data, false,
       "cannot write the install folder /usr/bin: Permission denied; a system-wide install gets its updates from the "
       "package manager"},
      // Run by root, /usr/bin can be written: it is still never swapped out.
      {"the Debian package as root", "/usr/bin/moravine-student", data, true,
       "/usr/bin is not the per-user install folder " + (data / "app").string()},
      {"a build folder", "/work/build/src/lib/moravine-student", data, true,
       "/work/build/src/lib is not the per-user install folder " + (data / "app").string()},
      {"no data folder", data / "app/moravine-student", std::nullopt, true,
       (data / "app").string() + " is not the per-user install folder"},
      {"the data folder itself", data / "moravine-student", data, true,
       data.string() + " is not the per-user install folder " + (data / "app").string()},
      {"unknown executable", "", data, true, "the running executable is unknown"},
  };
  for (const Case& c : cases) {
    // The stub gives one answer for whatever folder it is asked about, so the folder named in the
    // expected text has to come from install_place itself. In the row with an empty executable it
    // says writable, yet the place is still disabled.
    InstallPlace p = install_place(c.exe, c.data_dir, [&](const std::filesystem::path&) -> std::optional<std::string> {
      if (c.writable) return std::nullopt;
      return "Permission denied";
    });
    EXPECT_EQ(p.disabled_because, c.disabled) << c.name;
  }
}

TEST(InstallPlace, WritableMeansTheFolderAndItsParent) {
  // The added dot makes the parent of /tmp/. the folder /tmp itself, so both probes land on the
  // temporary folder. Without it the parent would be / there, which a regular user cannot write.
  EXPECT_EQ(folder_writable(std::filesystem::temp_directory_path() / "."), std::nullopt);
  // The root's parent is itself; a regular user cannot write it.
  if (::geteuid() != 0) {
    EXPECT_NE(folder_writable("/usr/bin"), std::nullopt);
  }
}

}  // namespace
}  // namespace moravine::capnhat
