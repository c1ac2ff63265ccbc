/*
 * Wires the status pass together: one function returns the ordered lists of drains, duties and
 * follow-ups, the other the handlers for status updates. The steps keep no state in the table;
 * they work on AppState and on StatusCall, which carries what one call has gathered and whether it
 * changed anything. The steps in later are reached through run_later_kinds, which is itself the
 * last entry of deferred, so they come after the other deferred steps when that list is walked in
 * order. A new step therefore needs a deliberate place, not just the end of a list.
 */
#include "qorvat/app/network_events/drain_steps.hpp"

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/app/network_events/blind_deposits.hpp"
#include "qorvat/app/avatars/avatar_exchange.hpp"
#include "qorvat/app/avatars/avatar_results.hpp"
#include "qorvat/app/attachments/blob_presence.hpp"
#include "qorvat/app/network_events/closing_duties.hpp"
#include "qorvat/app/network_events/early_duties.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"
#include "qorvat/app/network_events/bridge_give_up.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/network_events/chat_follow_ups.hpp"
#include "qorvat/app/network_events/clock_consensus.hpp"
#include "qorvat/app/network_events/doorbell_step.hpp"
#include "qorvat/app/network_events/fleet_follow_ups.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/app/network_events/group_acks.hpp"
#include "qorvat/app/network_events/late_duties.hpp"
#include "qorvat/app/network_events/path_events.hpp"
#include "qorvat/app/network_events/presence_follow_ups.hpp"
#include "qorvat/app/network_events/presence_verdict.hpp"
#include "qorvat/app/network_events/retransmissions.hpp"
#include "qorvat/app/network_events/wfd_events.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/pigeons/pigeon_receipts.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_prepared.hpp"
#include "qorvat/app/pigeons/spool_resume.hpp"

namespace qorvat::app {
namespace {

// The later kinds in their order; each does its own work once per call.
void run_later_kinds(AppState& app, StatusCall& call) {
  // The loop reads app.drain_steps while its steps run on that same app, so a step must not add to
  // or replace the later list: the loop's iterators would dangle.
  for (const DrainStep& kind : app.drain_steps.later) {
    // A step may be a name with no function. Calling an empty one would fail, so it is passed over
    // and the walk goes on with the next.
    if (kind.run) kind.run(app, call);
  }
}

// The spool writer's results first: a spool resumed or made whole lands.
void take_pigeon_results(AppState& app, StatusCall& call) {
  sync::take_found_spools(app);
  // Of the three, only this one is handed the call, so it is the one that can mark the call as
  // changed directly.
  take_slot_writes(app, call);
  sync::take_landing_reports(app);
}

}  // namespace

// Each call builds a fresh table and returns it by value. Functions that already take the app and
// the call are listed directly; the lambdas adapt those with another signature or join two
// functions into one step. They capture nothing, so a step cannot remember anything between calls
// except through the app. A new lambda should keep to that, and should pass a drain's result on to
// call.changed where the drain reports one, as the pigeon_prep and braid_rx steps do.
DrainSteps program_drain_steps() {
  // Some neighbours depend on their order. An acknowledgement can lift a group from phase 2 to 1
  // in apply_group_acks, while mark_stale_era_groups takes phase 1 to 2. A group named by both in
  // one call thus ends at 2 when the list is walked in order; swapped, it could end at 1 and look
  // live although a stale era was just seen. The later_kinds entry stays last so that its steps
  // work on what the other follow-ups have already written.
  return DrainSteps{
      .drains = {DrainStep{"wave_express", drain_wave_express}, DrainStep{"wave_drought", periodic_network_duties}, DrainStep{"beam_armed", drain_beam_armed},
                 DrainStep{"wave_ring", drain_wave_ring}, DrainStep{"spool_recovery", call_housekeeping, false}, DrainStep{"audio_cal", drain_audio_cal}, DrainStep{"avatar", take_avatar_results},
                 DrainStep{"attach", take_blob_stores}, DrainStep{"pigeon", take_pigeon_results},
                 DrainStep{"pigeon_prep", [](AppState& a, StatusCall& call) { call.changed = sync::take_prepared_pigeons(a) || call.changed; }}, DrainStep{"attach_prep", take_prepared_attachments},
                 DrainStep{"presence", drain_blob_presence}, DrainStep{"img_decoded", take_decoded_previews}, DrainStep{"img_view"},
                 DrainStep{"img_wants", serve_image_wants},
                 DrainStep{"heads_loaded", take_loaded_heads}, DrainStep{"head_wants", serve_head_wants}, DrainStep{"history_pages", take_history_pages},
                 DrainStep{"chain_syncs", take_chain_syncs}, DrainStep{"braid_rx", [](AppState& a, StatusCall& c) { c.changed = drain_braid_rx(a) || c.changed; }},
                 DrainStep{"braid_tx", [](AppState& a, StatusCall&) { drain_braid_tx(a); }},
                 DrainStep{"persist_done",
                           [](AppState& a, StatusCall& call) {
                             // The drain stands left of the || so that it runs whatever
                             // call.changed holds. The other way round, a call already marked
                             // changed would short-circuit and leave the finished work waiting. An
                             // earlier mark is kept too: false || true is still true.
                             call.changed = take_persist_done(a) || call.changed;
                             // This is given only the app, so it cannot mark the call as changed
                             // by itself.
                             take_chains_stored(a);
                           }}},
      .duties = {DrainStep{"avatar_picker", take_avatar_pick, false}, DrainStep{"fleet_lock_set", collect_fleet_lock_set, false},
                 DrainStep{"clock_consensus", take_clock_consensus, false},
                 DrainStep{"wedged_ceremonies", discard_wedged_ceremonies, false},
                 DrainStep{"inbox_bind_attempts", show_bind_attempts, false}, DrainStep{"clock_reverify", reverify_clock, false},
                 DrainStep{"avatar_fetch", avatar_fetch_duty, false}},
      .wfd_intake = DrainStep{"wfd_intake", take_wfd_events, false},
      .add_friend_proofs = DrainStep{"add_friend_proofs", take_add_friend_proof, false},
      .deferred = {DrainStep{"rows_persist", persist_acked_rows, false},
                   DrainStep{"chains_persist", persist_cut_over_chains, false},
                   DrainStep{"reserve", reserve_rows, false},
                   DrainStep{"chainless_tokens", ask_fleet_for_chainless, false},
                   DrainStep{"chain_pulls", answer_chain_pulls, false}, DrainStep{"era_repair", era_follow_ups, false},
                   DrainStep{"pigeon_acks", take_pigeon_acks, false}, DrainStep{"pigeon_chunks", store_pigeon_chunks, false},
                   DrainStep{"pigeon_wants", answer_pigeon_wants, false},
                   DrainStep{"chain_pull_misses", take_chain_pull_misses, false}, DrainStep{"depart_requests", {}, false},
                   DrainStep{"fleet_refetch", fleet_refetch_follow_up, false},
                   DrainStep{"consent_knocks", consent_follow_ups, false},
                   DrainStep{"parked_ceremonies", parked_follow_ups, false},
                   DrainStep{"kem_decaps", decap_follow_ups, false},
                   DrainStep{"ceremony_completions", completion_follow_ups, false}, DrainStep{"blind_deposits", generate_s_after_misses, false},
                   DrainStep{"lan_pings", lan_ping_follow_ups, false},
                   DrainStep{"chain_probes", chain_probe_follow_ups, false}, DrainStep{"acked_contacts", answer_acked_contacts, false},
                   DrainStep{"acked_chains", persist_acked_chains, false},
                   DrainStep{"group_acks", apply_group_acks, false},
                   DrainStep{"stale_era_groups", mark_stale_era_groups, false}, DrainStep{"chain_resets", chain_reset_follow_ups, false},
                   DrainStep{"later_kinds", run_later_kinds, false}},
      .later = {DrainStep{"sibling_online_sweep", sibling_online_sweep, false}, DrainStep{"ball_holder", settle_ball_holder, false}, DrainStep{"notification_sweep", notification_sweep, false},
                DrainStep{"reannounce_siblings", reannounce_to_siblings, false}, DrainStep{"retransmissions",
                          [](AppState& a, StatusCall& call) {
                            // Both kinds of resend share one step, which fixes their order here:
                            // contacts that have just come online are served first, then the
                            // messages that are due.
                            retransmit_to_came_online(a, call);
                            retransmit_due_messages(a, call);
                          },
                          false},
                DrainStep{"bridge_terminal_lanes", give_up_bridge_commands, false}, DrainStep{"giveup_ping_reset", reset_given_up_pings, false},
                DrainStep{"doorbell", ring_silent_friends, false}, DrainStep{"history_walk", run_history_walk, false},
                DrainStep{"bridge_host_loss", close_streams_of_lost_hosts, false}, DrainStep{"blind_op_tick", [](AppState& a, StatusCall&) { blind_op_tick(a); }, false}, DrainStep{"update_check", run_update_check_schedule, false},
                DrainStep{"published_name_saves", save_published_names, false},
                DrainStep{"avatar_pin_follow_ups", follow_up_avatar_pins, false},
                DrainStep{"chain_weave_probes", probe_unwoven_chains, false}},
  };
}

// Every installer adds to the same handlers value, which is returned once all have run. A new
// group of handlers has to be installed here before the return, or the returned set will lack it.
StatusHandlers program_status_handlers() {
  StatusHandlers handlers;
  add_presence_handlers(handlers);
  install_chat_arms(handlers);
  install_ceremony_arms(handlers);
  install_fleet_arms(handlers);
  install_history_arms(handlers);
  install_blind_arms(handlers);
  install_avatar_exchange_arms(handlers);
  install_path_arms(handlers);
  install_wfd_arms(handlers);
  install_attachment_arms(handlers);
  install_pigeon_arms(handlers);
  return handlers;
}

}  // namespace qorvat::app
