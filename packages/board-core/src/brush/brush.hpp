// The brush code as one library: the pen v1 outline, the width bytes of the
// pressure-style brush and its drawing shape. The board core's ops and the
// GPU module build on the same code.
#pragma once

#include "ink.hpp"
#include "outline.hpp"
#include "round.hpp"
#include "shape.hpp"
