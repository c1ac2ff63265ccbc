#pragma once
// Wiping one party's twelve ceremony secrets once they are used.

#include "qorvat/types/clutch_keys.hpp"

namespace qorvat::types {

// Wipes the secrets in place, each buffer's whole capacity; they are left empty.
void wipe_clutch_secrets(ClutchSecrets& s) noexcept;

}  // namespace qorvat::types
