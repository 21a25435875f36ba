// Bytes the module has allocated, now and at peak: every operator new and
// every buffer the host asks for goes through these.
#pragma once

#include <cstddef>

namespace br {

void* heap_alloc(std::size_t n);
void heap_free(void* p);
std::size_t heap_live();
std::size_t heap_peak();

}  // namespace br
