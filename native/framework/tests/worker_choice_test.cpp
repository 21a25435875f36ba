/*
 * Feeds choose_worker tables of worker loads and checks which index it picks, one rule per row.
 */
#include "worker_choice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace weft {
namespace {

TEST(WorkerChoice, AvoidsTheBusyThenWaitingHeadsThenTheCrowdedAndKeepsItselfOnTies) {
  struct Case {
    const char* what;
    std::vector<WorkerLoad> loads;
    // Index of the worker that is choosing; it wins when no other is strictly better.
    std::size_t self;
    std::size_t chosen;
  };
  // In the second row worker 1 is busy and workers 0 and 2 are equal; the answer is 0, so a tie
  // among the others goes to the lowest index, not to the next one after itself.
  const Case cases[] = {
      {"all alike: itself", {{}, {}, {}}, 1, 1},
      {"itself running the handler", {{}, {.busy = true}, {}}, 1, 0},
      {"a busy one with nothing beside an idle one with much",
       {{.busy = true}, {.busy = false, .heads = 3, .held = 9}}, 0, 1},
      {"itself with a head to come", {{.heads = 1}, {.held = 5}, {.heads = 1}}, 0, 1},
      {"fewer heads before fewer connections", {{.heads = 2, .held = 2}, {.heads = 1, .held = 7}}, 0, 1},
      {"the least crowded", {{.held = 3}, {.held = 1}, {.held = 2}}, 0, 1},
      {"of equals after itself, the first", {{.held = 2}, {.held = 1}, {.held = 1}}, 0, 1},
      {"every one busy: fewest heads", {{.busy = true, .heads = 1}, {.busy = true}}, 0, 1},
      {"one worker", {{.busy = true, .heads = 4}}, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_worker(c.loads, c.self), c.chosen) << c.what;
}

}  // namespace
}  // namespace weft
