/*
 * Checks the update log, which appends each line to capnhat.log and echoes it to a stream with a
 * prefix. The file tests work in a folder of their own under the temporary folder, with a fixed
 * clock, so whole lines can be compared. They also cover the modes of what is created and what
 * happens when the file cannot be written.
 */
#include "update_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace moravine::capnhat {
namespace {

namespace fs = std::filesystem;

class UpdateLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("capnhat-log-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left, as the append test
    // expects an empty start.
    fs::remove_all(root);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights back first, since a folder without them could not be emptied.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  UpdateLog at(fs::path folder, std::uint64_t ms = 1700000000123) {
    // folder and ms are captured by value because the log calls these functions after at has
    // returned.
    return UpdateLog([folder]() -> weft::Result<fs::path> { return folder; }, err, [ms] { return ms; });
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root;
  std::ostringstream err;
};

TEST_F(UpdateLogFile, LinesAreAppendedAndEchoed) {
  const fs::path folder = root / "state" / "vn.moravine.edu.student" / "logs";
  // None of these folders exists yet, so the write has to create the whole chain.
  at(folder).write("CHECK_START", "current=1.0.0");
  // A later run appends to the same file.
  at(folder, 1700000000456).write("CHECK_RESULT", "no update, current=1.0.0");
  EXPECT_EQ(read(folder / "capnhat.log"),
            "1700000000123 CHECK_START current=1.0.0\n1700000000456 CHECK_RESULT no update, current=1.0.0\n");
  EXPECT_EQ(err.str(),
            "[capnhat] 1700000000123 CHECK_START current=1.0.0\n"
            "[capnhat] 1700000000456 CHECK_RESULT no update, current=1.0.0\n");
}

TEST_F(UpdateLogFile, FileAndFoldersTakeTheProcessMask) {
  // With mask 022 a file asked for as 0666 ends up 0644 and a folder asked for as 0777 ends up
  // 0755. The mask belongs to the whole process, so it is put back before the assertions, which
  // can leave the test early.
  const mode_t old = ::umask(022);
  const fs::path folder = root / "a" / "b";
  at(folder).write("RESTART", "version=1.0.1");
  ::umask(old);
  struct stat st{};
  ASSERT_EQ(::stat((folder / "capnhat.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((root / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(UpdateLogFile, AFileThatCannotBeWrittenOnlyTellsStandardError) {
  // The log folder's place is taken by a plain file.
  fs::create_directories(root);
  // With a plain file at this path, neither the folder nor a file inside it can be created.
  std::ofstream(root / "logs") << "x";
  at(root / "logs").write("DOWNLOAD_START", "version=1.0.1");
  const std::string out = err.str();
  // The normal echo has to come first and unchanged; of the complaint after it only the start is
  // compared, as the rest depends on the system's error text.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "[capnhat] 1700000000123 DOWNLOAD_START version=1.0.1\n");
  EXPECT_NE(out.find("\n[capnhat] không ghi được file log: "), std::string::npos) << out;

  // No folder at all (no home to resolve it in).
  std::ostringstream err2;
  UpdateLog none([]() -> weft::Result<fs::path> { return weft::Err{"no home folder"}; }, err2, [] { return 7; });
  none.write("CHECK_START", "current=1.0.0");
  EXPECT_EQ(err2.str(), "[capnhat] 7 CHECK_START current=1.0.0\n[capnhat] không ghi được file log: no home folder\n");
}

TEST(UpdateLogLine, TimeTagDetail) {
  EXPECT_EQ(log_line(0, "EMIT_ERROR", "window gone"), "0 EMIT_ERROR window gone");
  // An empty detail still leaves the space after the tag.
  EXPECT_EQ(log_line(1700000000000, "CHECK_RESULT", ""), "1700000000000 CHECK_RESULT ");
}

}  // namespace
}  // namespace moravine::capnhat
