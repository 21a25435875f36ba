// The checks a formula passes before it is stored: the first failing rule
// gives the reason.
#pragma once

#include <cstdint>
#include <string_view>

namespace bm {

// R_NONE when the LaTeX passes.
std::uint8_t validate_latex(std::string_view latex);
// The LaTeX's checks, then those of the run's text form.
std::uint8_t validate_run(std::string_view latex, std::string_view text);

bool is_control(char32_t cp);
bool is_format(char32_t cp);

}  // namespace bm
