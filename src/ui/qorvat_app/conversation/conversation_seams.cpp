/*
 * Connects chain sync to the fleet seams, keeping a handler that was already set before the call.
 */
#include "qorvat/ui/qorvat_app/conversation/conversation_seams.hpp"

#include "qorvat/ui/qorvat_app/conversation/chain_sync.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

void fill_conversation_seams(QorvatApp& app) {
  if (!app.fleet_seams.apply_chain_sync) app.fleet_seams.apply_chain_sync = apply_chain_sync;
}

}  // namespace qorvat::ui
