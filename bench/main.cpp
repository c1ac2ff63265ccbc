// Entry of every benchmark binary. The heap is tuned as the program tunes it at
// start-up, so paths that build large buffers are measured with the allocator
// the program runs with (freed memory reused), not with fresh mappings faulted
// in on every call.

#include <benchmark/benchmark.h>

#include "base/heap.hpp"

int main(int argc, char** argv) {
  base::tune_heap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
