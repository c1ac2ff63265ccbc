/*
 * Does the network work of one tick: first the drains and duties, then, if the gate is open, a
 * time-limited pass over status updates, and last the deferred steps. One StatusCall goes through
 * all stages; it holds the queue of the pass and gathers in `changed` whether a redraw is due.
 * Updates left when the budget runs out go back to app.carried_updates and come first in the next
 * call. That queue is taken only after the gate check, so a closed gate leaves it untouched.
 */
#include "qorvat/app/network_events/status_drain.hpp"

#include <string>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/arm_stats.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {
namespace {

namespace ns = network::status;
using logging::LogValue;
using Monotonic = base::Clock::Monotonic;

// The limits are compared with > on whole milliseconds, so a drain of exactly 50 ms writes no PERF
// line.
constexpr std::uint64_t kSlowDrainMs = 50;
constexpr std::uint64_t kSlowPreLoopMs = 100;
constexpr std::uint64_t kSlowArmMs = 100;
constexpr std::uint64_t kSlowPassMs = 200;
constexpr std::uint64_t kSlowDeferredMs = 100;

void run_step(AppState& app, StatusCall& call, const DrainStep& step) {
  if (step.run) step.run(app, call);
}

// The drains of the worker channels, each timed; the untimed ones between them run in place.
void run_pre_loop_drains(AppState& app, StatusCall& call, base::Clock& clock) {
  for (const DrainStep& drain : app.drain_steps.drains) {
    if (!drain.timed) {
      run_step(app, call, drain);
      continue;
    }
    const Monotonic start = clock.monotonic_now();
    run_step(app, call, drain);
    const Monotonic end = clock.monotonic_now();
    note_tick_step(app, {"drain ", drain.label}, span_ms(start, end));
    const std::uint64_t ms = whole_ms(start, end);
    if (ms > kSlowDrainMs) {
      logging::info("PERF: drain {} took {}ms (UI thread)",
                    {LogValue::of_text(std::string(drain.label)), LogValue::of_unsigned(ms)});
    }
  }
  // The duties run before the gate is looked at, so they run on every call, even with no network
  // link.
  for (const DrainStep& duty : app.drain_steps.duties) run_step(app, call, duty);
}

// The network link, the identity seed and this device's key; this device's key when all are there.
std::optional<DrainKey> gate_open(const AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (app.peer_port == 0 || !app.network_requests || !app.identity.user_identity_seed || keys == nullptr) {
    return std::nullopt;
  }
  return keys->ed25519_public_key();
}

// The front of the pass queue, else what the channel has.
std::optional<ns::StatusUpdate> next_update(AppState& app, StatusCall& call) {
  if (!call.pass_queue.empty()) {
    ns::StatusUpdate u = std::move(call.pass_queue.front());
    call.pass_queue.pop_front();
    return u;
  }
  if (!app.network_events) return std::nullopt;
  auto received = app.network_events->try_recv();
  if (!received) return std::nullopt;
  return std::move(*received);
}

void apply(AppState& app, StatusCall& call, ns::StatusUpdate& update) {
  // index() picks the handler here and the name in kStatusUpdateNames, so both tables must follow
  // the order of the StatusUpdate alternatives. An update without a handler still counts as
  // applied.
  const StatusHandler& handler = app.status_handlers[update.index()];
  if (handler) {
    handler(app, call, update);
  } else {
    logging::log_record(logging::Level::debug, "NET: event {}",
                        {LogValue::of_text(std::string(ns::status_update_name(update)))});
  }
}

// The update applied last, whose time is still open. A later round of the loop closes it with the
// clock reading taken at its top.
struct RunningArm {
  std::size_t kind = 0;
  Monotonic start;
};

void close_arm(AppState& app, const std::optional<RunningArm>& arm, Monotonic now, ArmStats& stats) {
  if (!arm) return;
  note_tick_step(app, {"status arm ", ns::kStatusUpdateNames[arm->kind]}, span_ms(arm->start, now));
  const std::uint64_t ms = whole_ms(arm->start, now);
  stats.add(arm->kind, ms);
  if (ms > kSlowArmMs) {
    logging::info("PERF: status arm {} took {}ms (UI thread)",
                  {LogValue::of_text(std::string(ns::kStatusUpdateNames[arm->kind])), LogValue::of_unsigned(ms)});
  }
}

// Applies updates until none waits or the budget ran out; the updates applied.
std::uint32_t run_pass(AppState& app, StatusCall& call, base::Clock& clock, Monotonic pass_start,
                       const DrainKey& own_key, ArmStats& stats) {
  std::uint32_t applied = 0;
  std::optional<RunningArm> arm;
  Monotonic now = pass_start;
  while (true) {
    now = clock.monotonic_now();
    // The budget is tested before an update is taken, so none is lost when it runs out. A running
    // handler is not cut short: one that starts at 240 ms and takes 300 ms ends the pass at 540
    // ms.
    if (whole_ms(pass_start, now) > static_cast<std::uint64_t>(kStatusPassBudget.count())) {
      logging::info("PERF: status pass hit the 250ms budget after {} update(s) \u2014 deferring the rest to the next tick",
                    {LogValue::of_unsigned(applied)});
      break;
    }
    std::optional<ns::StatusUpdate> update = next_update(app, call);
    if (!update) break;
    // An echo is dropped before it is counted and before the open arm is closed, so the time of
    // the drop goes to the arm that ran before it.
    if (const auto sender = echo_sender(*update); sender && *sender == own_key) {
      logging::info("ECHO: own {} frame back at us (relay echo / LAN loopback) \u2014 dropped",
                    {LogValue::of_text(std::string(ns::status_update_name(*update)))});
      continue;
    }
    close_arm(app, arm, now, stats);
    applied += 1;
    arm = RunningArm{update->index(), clock.monotonic_now()};
    apply(app, call, *update);
  }
  close_arm(app, arm, now, stats);
  return applied;
}

// What the pass took and did not apply goes first, then what handlers queued.
void carry_the_rest(AppState& app, StatusCall& call) {
  // With nothing left over, what handlers queued stays where it is. Otherwise leftovers u3, u4 and
  // a queued h1 become u3, u4, h1.
  if (call.pass_queue.empty()) return;
  for (ns::StatusUpdate& queued : app.carried_updates) call.pass_queue.push_back(std::move(queued));
  app.carried_updates = std::move(call.pass_queue);
  // A moved-from queue has no promised content, so it is emptied explicitly.
  call.pass_queue.clear();
}

}  // namespace

bool check_status_updates(AppState& app) {
  base::Clock& clock = app.clock();
  StatusCall call;
  const Monotonic entry = clock.monotonic_now();
  run_pre_loop_drains(app, call, clock);

  const std::optional<DrainKey> own_key = gate_open(app);
  if (!own_key) {
    // The call answers false with the gate closed, but the worker drains still
    // ran: what they changed is drawn all the same, asked for here.
    if (call.changed) {
      note_redraw_request(app, redraw_code::kStatusDrain);
      app.needs_redraw = true;
    }
    return false;
  }
  // The exchange leaves an empty queue in the application, so updates that handlers add there wait
  // for the next call and cannot prolong this pass.
  call.pass_queue = std::exchange(app.carried_updates, {});
  run_step(app, call, app.drain_steps.wfd_intake);
  run_step(app, call, app.drain_steps.add_friend_proofs);

  const Monotonic pass_start = clock.monotonic_now();
  const std::uint64_t pre_loop_ms = whole_ms(entry, pass_start);
  if (pre_loop_ms > kSlowPreLoopMs) {
    logging::info("PERF: status pre-loop took {}ms (UI thread)", {LogValue::of_unsigned(pre_loop_ms)});
  }
  const float pre_loop_profile = span_ms(entry, pass_start);

  ArmStats stats;
  const std::uint32_t applied = run_pass(app, call, clock, pass_start, *own_key, stats);
  carry_the_rest(app, call);

  const Monotonic pass_end = clock.monotonic_now();
  add_step_time(app, "status: contact pass", span_ms(pass_start, pass_end));
  if (const std::uint64_t ms = whole_ms(pass_start, pass_end); ms > kSlowPassMs) {
    logging::info("PERF: status pass {}ms over {} update(s) \u2014 top arms: {}",
                  {LogValue::of_unsigned(ms), LogValue::of_unsigned(applied), LogValue::of_text(stats.top_arms())});
  }

  // These steps run even when the budget cut the pass short, and before needs_redraw is set, so a
  // change they note is drawn too.
  for (const DrainStep& kind : app.drain_steps.deferred) run_step(app, call, kind);
  app.needs_redraw = app.needs_redraw || call.changed;
  const Monotonic deferred_end = clock.monotonic_now();
  if (const std::uint64_t ms = whole_ms(pass_end, deferred_end); ms > kSlowDeferredMs) {
    logging::info("PERF: status deferred took {}ms (UI thread)", {LogValue::of_unsigned(ms)});
  }
  add_step_time(app, "status: deferred", span_ms(pass_end, deferred_end));
  add_step_time(app, "status: pre-loop", pre_loop_profile);
  return call.changed;
}

}  // namespace qorvat::app
