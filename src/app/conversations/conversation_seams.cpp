#include "qorvat/app/conversations/conversation_seams.hpp"

#include "qorvat/app/conversations/chain_sync.hpp"
#include "qorvat/app/conversations/history_merge.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void fill_conversation_seams(AppState& app) {
  if (!app.fleet_seams.apply_chain_sync) app.fleet_seams.apply_chain_sync = apply_chain_sync;
  if (!app.history_seams.merge_history_page) app.history_seams.merge_history_page = merge_history_page;
}

}  // namespace qorvat::app
