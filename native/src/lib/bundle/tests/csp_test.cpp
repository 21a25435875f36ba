#include "bundle/csp.hpp"

#include <gtest/gtest.h>

namespace moravine::bundle {
namespace {

TEST(Csp, ParseKeepsOrderAndNormalisesSpacing) {
  struct Case {
    const char* text;
    const char* serialised;
  };
  const Case cases[] = {
      {"default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src data: 'self'",
       "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src data: 'self'"},
      {"img-src * ; default-src 'none'", "img-src *; default-src 'none'"},
      {"  script-src\t'self'   https://a.example ;; ; style-src 'self';",
       "script-src 'self' https://a.example; style-src 'self'"},
      {"upgrade-insecure-requests; frame-ancestors 'none'",
       "upgrade-insecure-requests; frame-ancestors 'none'"},
      // names are case-insensitive; sources are kept as written
      {"Script-SRC 'self' https://A.example", "script-src 'self' https://A.example"},
      // a repeated source or directive is dropped; the first directive wins
      {"script-src 'self' 'self' blob:; img-src *; script-src 'none'",
       "script-src 'self' blob:; img-src *"},
      {"", ""},
      {" ; ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Csp::parse(c.text).to_string(), c.serialised) << c.text;
}

TEST(Csp, AddSource) {
  struct Case {
    const char* policy;
    const char* directive;
    const char* source;
    const char* result;
  };
  const Case cases[] = {
      // appended at the end of its directive; other directives untouched
      {"default-src 'self'; script-src 'self'; img-src *", "script-src", "'sha256-abc='",
       "default-src 'self'; script-src 'self' 'sha256-abc='; img-src *"},
      // already there: nothing changes, wherever it stands
      {"script-src https://a.example 'self' blob:", "script-src", "'self'",
       "script-src https://a.example 'self' blob:"},
      {"script-src 'self'", "SCRIPT-SRC", "'self'", "script-src 'self'"},
      // a missing directive comes last and starts from default-src
      {"default-src 'self' data:; img-src *", "style-src", "'nonce-1'",
       "default-src 'self' data:; img-src *; style-src 'self' data: 'nonce-1'"},
      {"img-src *", "script-src", "'self'", "img-src *; script-src 'self'"},
      {"", "script-src", "'self'", "script-src 'self'"},
      // a lone 'none' gives way
      {"script-src 'none'; img-src *", "script-src", "'self'", "script-src 'self'; img-src *"},
      {"default-src 'none'", "script-src", "'self'", "default-src 'none'; script-src 'self'"},
  };
  for (const Case& c : cases) {
    Csp csp = Csp::parse(c.policy);
    csp.add_source(c.directive, c.source);
    EXPECT_EQ(csp.to_string(), c.result) << c.policy << " + " << c.directive << " " << c.source;
  }
}

}  // namespace
}  // namespace moravine::bundle
