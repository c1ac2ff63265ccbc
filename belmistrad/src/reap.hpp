#pragma once
// Reaping: moving the reap cursor over a window of the tract after copying
// every live block of the window to the plow and pointing the index at the
// copy. Furrows move with their value: their extent is rebuilt around the
// copies. The caller commits after a successful window.

#include <cstdint>

#include "hamt_index.hpp"

namespace belmistrad {

// Covers up to `budget` positions from the reap cursor. On success the reap
// cursor sits at the window's end and the index, the fresh and the retired list
// hold the moves. On failure the cursor stays; copies already appended stay
// in the tract and moves already made stay in the index.
//
// Besides the live map and the furrow set, blocks the open transaction wrote
// and still uses (fresh and not retired) count as live, so a window that
// reaches past the last commit never leaves a pending block behind.
VaultResult<void> reap_window(HamtIndex& index, TractAccess& access, std::uint64_t budget);

}  // namespace belmistrad
