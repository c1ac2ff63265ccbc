#pragma once
// The engine's index alone over a tract of a mirror, without the vault around
// it: puts, lookups and the small commit the vault does (flush the dirty top,
// fold the transaction's blocks into the live map), for benchmarks and tests
// that measure or probe the index itself.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/bytes.hpp"
#include "belmistrad/error.hpp"
#include "belmistrad/mirror.hpp"

namespace belmistrad::testing {

class TractIndex {
 public:
  // An empty index over `length` tract blocks from block `start` of `mirror`,
  // which must outlive it.
  TractIndex(Mirror& mirror, std::uint64_t start, std::uint64_t length);
  ~TractIndex();
  TractIndex(const TractIndex&) = delete;
  TractIndex& operator=(const TractIndex&) = delete;

  VaultResult<void> put(const Key& key, base::ByteView value);
  VaultResult<std::optional<base::Bytes>> lookup(const Key& key);
  VaultResult<void> commit();
  // An empty index again, with everything appended so far dead space: the
  // tract is reused from the plow on, as after a reap.
  void start_over();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace belmistrad::testing
