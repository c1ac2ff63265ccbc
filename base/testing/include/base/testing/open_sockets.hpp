#pragma once
// The process's socket descriptors that a program it started would inherit.

#include <vector>

namespace base::testing {

// Every open socket descriptor of this process without close-on-exec.
std::vector<int> inheritable_sockets();

}  // namespace base::testing
