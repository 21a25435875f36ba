#include "weft/gtk_backend.hpp"

#include <gtest/gtest.h>

#include "../gtk/src/page_glue.hpp"

namespace weft {
namespace {

TEST(GtkAccelerator, TranslatesMenuAcceleratorsOrRefusesThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Q", "<Control>q"},
      {"CommandOrControl+Shift+Q", "<Control><Shift>q"},
      {"Ctrl+Alt+Delete", "<Control><Alt>Delete"},
      {"F11", "F11"},
      {"Hyper+Q", ""},
      {"CmdOrCtrl+", ""},
      {"", ""},
      {"Ctrl+NoSuchKey", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk_accelerator_of(in), out) << in;
}

TEST(PageGlue, InternalsCarryTheKeyAndNothingElseIsLeftToFill) {
  std::string script = gtk::internals_script("00112233445566778899aabbccddeeff", {"weft://localhost", "http://localhost:47872"});
  EXPECT_NE(script.find("'00112233445566778899aabbccddeeff'"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos);
  EXPECT_NE(script.find(std::string("messageHandlers.") + gtk::kMessageHandler), std::string::npos);
  EXPECT_NE(script.find(R"(["weft://localhost","http://localhost:47872"])"), std::string::npos);
}

}  // namespace
}  // namespace weft
