#pragma once
// The op hash over signing bytes the caller already holds.

#include "zemk/fleet_op.hpp"

namespace zemk {

Key32 fleet_op_hash_over(const FleetOp& op, base::ByteView signing_bytes);

}  // namespace zemk
