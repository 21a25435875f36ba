#pragma once
// Which worker of the local asset server a connection is to wait on, from
// what each worker holds at the moment. No sockets here.

#include <cstddef>
#include <span>

namespace weft {

struct WorkerLoad {
  bool busy = false;      // running the handler now
  std::size_t heads = 0;  // its connections waiting for a request head
  std::size_t held = 0;   // its connections, whatever they wait for
};

// A worker that is not running the handler, then the one with the fewest
// heads to come, then with the fewest connections: a head that arrives
// should find its worker free, and a handler that blocks should hold up as
// few as can be. `self` unless another does strictly better, as its caches
// are warm.
std::size_t choose_worker(std::span<const WorkerLoad> loads, std::size_t self);

}  // namespace weft
