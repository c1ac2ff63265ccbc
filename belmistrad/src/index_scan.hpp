#pragma once
// The open walk's fast form: the index read level by level, then the furrows
// of large values, neighbouring blocks in one transfer, seals checked and
// records decoded on several threads. It applies every check of the walk and
// gives up at the first block that is not clean (unreadable, blank, unsealed,
// mismatched, undecodable, too deep, reached twice, a bad extent, an unsealed
// furrow): the exact walk then reads the index again and reports what it finds
// in its own order, with the mirror's read rule.

#include <optional>

#include "hamt_walk.hpp"

namespace belmistrad {

std::optional<WalkResult> scan_clean_index(BlockDevice* device, std::uint64_t tract_start,
                                           std::uint64_t tract_length, const StoredPtr& root);

}  // namespace belmistrad
