#include "qorvat/app/conversations/fold_trust.hpp"

#include <algorithm>

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

bool fold_trusted(const AppState& app, const types::Id32& device) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    return c.sibling && !c.locked_out && c.pubkey && *c.pubkey == device;
  });
}

}  // namespace qorvat::app
