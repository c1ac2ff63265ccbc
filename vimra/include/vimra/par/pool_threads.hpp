#pragma once
// How many threads the painter's data-parallel pool runs now.

#include <cstddef>

namespace vimra::par {

// The calling thread included; a ThreadLimit alive lowers it.
std::size_t pool_threads();

}  // namespace vimra::par
