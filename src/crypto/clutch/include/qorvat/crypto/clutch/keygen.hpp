#pragma once
// Generating one side's key pair set for a ceremony round. Long (Classic
// McEliece dominates) and CPU-bound: it runs on a worker thread, never the UI
// thread, and needs a little under 1 MiB of stack.

#include "qorvat/types/clutch_keys.hpp"

namespace qorvat::crypto::clutch {

// A fresh set: X25519 from the thread's random stream, the four curves' scalars
// from the system source, the seven KEMs' pairs from the thread's random stream
// (so an installed ScopedRandomSource fixes everything but the curves). The stage
// of `progress` moves 1, 2, 3 as the run goes. No prior era, `braid` 1. A failing
// generator is a broken invariant.
types::ClutchKeypairs generate_clutch_keypairs(types::KeygenProgress& progress);

}  // namespace qorvat::crypto::clutch
