#pragma once
// The white level cut to the storage depth and the significant bits it leaves.

#include "hespur/raw_image.hpp"

namespace hespur::detail {

void settle_levels(RawImage& raw);

}  // namespace hespur::detail
