// The engine's own table templates, inserted by id: an empty sign table and
// an empty variation table (its y part spans three rows).
#pragma once

#include <string_view>

namespace bm {

inline constexpr std::string_view kSignTableTemplate =
    R"(\begin{array}{c|ccccc} x & -\infty &  & \square &  & +\infty \\ \hline f(x) &  & \square &  & \square &  \end{array})";

inline constexpr std::string_view kVariationTableTemplate =
    R"(\begin{array}{c|ccccc} x & -\infty &  & \square &  & +\infty \\ \hline y' &  & \square &  & \square &  \\ \hline  &  &  &  &  &  \\ y & \square &  & \square &  & \square \\  &  &  &  &  &  \end{array})";

// The LaTeX a template id inserts: the table templates, then the palette's
// items; empty when there is none.
std::string_view template_latex(std::string_view id);

}  // namespace bm
