#pragma once
// Whether a device may write into our conversations as one of our own: the
// key of a sibling contact that is not locked out.

#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;

bool fold_trusted(const AppState& app, const types::Id32& device);

}  // namespace qorvat::app
