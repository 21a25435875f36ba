// Every command that takes no argument, before every kind of token and in
// the places an argument is read: the parser answers a defined status, an
// accepted tree is one its readers can walk, and the text form, layout,
// speech and source box ops all take it. Generated from the vocabulary, so a
// new symbol or command is covered when it is added.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "call.hpp"
#include "codes.hpp"
#include "layout.hpp"
#include "parser.hpp"
#include "source_box.hpp"
#include "speech.hpp"
#include "textform.hpp"
#include "tree_check.hpp"
#include "vocab.hpp"

namespace bm {
namespace {

using test::call_op;

struct Follower {
  const char* name;
  std::string_view text;
};

void PrintTo(const Follower& f, std::ostream* os) { *os << f.name; }

// Where the command sits: alone, struck through, as a script, as an
// argument, inside a fence and inside a cell.
constexpr std::string_view kPlaces[][2] = {
    {"", ""},
    {"\\not", ""},
    {"\\not\\not", ""},
    {"x^", ""},
    {"x_", "^2"},
    {"\\sqrt", ""},
    {"\\frac", "2"},
    {"\\vec", ""},
    {"\\left(", "\\right)"},
    {"\\begin{cases}", "\\end{cases}"},
    {"\\ce{", "}"},
};

void check_one(const std::string& latex) {
  SCOPED_TRACE(latex);
  ParseResult p = parse_latex(latex);
  ASSERT_LE(p.status, ST_TOO_MANY_NODES);
  if (p.status == ST_OK) {
    ASSERT_TRUE(tree_well_formed(p.tree));
    (void)text_form(p.tree);
    (void)speech_of(p.tree, LANG_VI);
    Layout l = layout_tree(p.tree, 45000, 0);
    EXPECT_GE(l.box.w, 0);
  }
  // The same through the module's calls, each answering the parse status.
  auto text = call_op(FALLBACK_TEXT, [&](bc::Writer& w) { w.str(latex); });
  auto layout = call_op(LAYOUT, [&](bc::Writer& w) {
    w.str(latex);
    w.i32(45000);
    w.u8(0);
  });
  auto speech = call_op(SPEECH, [&](bc::Writer& w) {
    w.u8(LANG_EN);
    w.str(latex);
  });
  for (const auto& reply : {text, layout, speech}) {
    ASSERT_TRUE(reply.has_value() && !reply->empty());
    EXPECT_EQ((*reply)[0], p.status);
  }
  // The source box reads the same text as source.
  std::uint32_t len = u16_at(latex, latex.size());
  SourceEdit e = source_key(latex, len, len, "/");
  EXPECT_LE(e.b, u16_at(e.source, e.source.size()));
  EXPECT_LE(source_check(latex).size(), kMaxSourceIssues);
  (void)source_from_latex(source_to_latex(latex));
}

class CommandFollowedBy : public ::testing::TestWithParam<Follower> {};

TEST_P(CommandFollowedBy, IsParsedIntoAWalkableTreeEverywhere) {
  const std::vector<std::string_view> commands = commands_without_argument();
  ASSERT_GT(commands.size(), 200u);
  for (const auto& place : kPlaces)
    for (std::string_view cmd : commands) {
      std::string latex(place[0]);
      latex += '\\';
      latex += cmd;
      latex += GetParam().text;
      latex += place[1];
      check_one(latex);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, CommandFollowedBy,
    ::testing::Values(
        Follower{"end_of_input", ""},
        Follower{"space", " "},
        Follower{"newline", "\n"},
        Follower{"letter", "x"},
        Follower{"digit", "2"},
        Follower{"group", "{x}"},
        Follower{"empty_group", "{}"},
        Follower{"open_brace", "{"},
        Follower{"close_brace", "}"},
        Follower{"bracket", "[x]"},
        Follower{"close_bracket", "]"},
        Follower{"superscript", "^2"},
        Follower{"subscript", "_"},
        Follower{"prime", "'"},
        Follower{"ampersand", "&"},
        Follower{"line_break", "\\\\"},
        Follower{"comment", "%"},
        Follower{"comment_then_line", "%c\nx"},
        Follower{"tie", "~"},
        Follower{"hash", "#"},
        Follower{"dollar", "$"},
        Follower{"symbol", "\\alpha"},
        Follower{"notag", "\\notag"},
        Follower{"limits", "\\limits"},
        Follower{"nolimits", "\\nolimits x"},
        Follower{"nonumber", "\\nonumber"},
        Follower{"colour_switch", "\\color{red}x"},
        Follower{"label", "\\label{a}"},
        Follower{"not", "\\not"},
        Follower{"right", "\\right)"},
        Follower{"end", "\\end{cases}"},
        Follower{"lone_backslash", "\\"},
        Follower{"vietnamese", "ệ"},
        Follower{"bad_utf8", "\xff"}),
    [](const ::testing::TestParamInfo<Follower>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bm
