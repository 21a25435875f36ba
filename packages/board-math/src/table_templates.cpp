/*
 * Gives the LaTeX for an id; "bxd" and "bbt" are tested before the palette is searched.
 */
#include "table_templates.hpp"

#include "packs.hpp"

namespace bm {

std::string_view template_latex(std::string_view id) {
  if (id == "bxd") return kSignTableTemplate;
  if (id == "bbt") return kVariationTableTemplate;
  const PackItemDef* it = find_item(id);
  return it == nullptr ? std::string_view{} : it->latex;
}

}  // namespace bm
