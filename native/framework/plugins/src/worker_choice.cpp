/*
 * Picks a worker by comparing (busy, heads, held) in that order; `self` wins ties, and an empty
 * list gives 0.
 */
#include "worker_choice.hpp"

#include <tuple>

namespace weft {

std::size_t choose_worker(std::span<const WorkerLoad> loads, std::size_t self) {
  auto rank = [&](std::size_t i) { return std::tuple(loads[i].busy, loads[i].heads, loads[i].held); };
  std::size_t best = self < loads.size() ? self : 0;
  for (std::size_t i = 0; i < loads.size(); ++i)
    if (rank(i) < rank(best)) best = i;
  return best;
}

}  // namespace weft
