#pragma once
// The small commit of an index driven without the vault: flush the dirty top,
// fold the transaction's blocks into the live map, clear its lists.

#include "hamt_index.hpp"

namespace belmistrad::testing {

VaultResult<void> commit_index(HamtIndex& index, TractAccess& access, LiveMap& live);

}  // namespace belmistrad::testing
