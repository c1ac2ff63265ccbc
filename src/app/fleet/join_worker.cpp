/*
 * Carries a device's request to join a fleet from the typed handle to its end. join_fleet_worker
 * derives the seed, reports the pairing words, posts a bind request and polls the chain until our
 * device key is listed, the join is cancelled or fails, or time runs out. Once bound, it tries to
 * unwrap the fleet key and reports the outcome; wait_for_join_confirmation covers the wait for the
 * sponsor. Progress leaves as JoinEvents, which join_result_of turns into what the UI receives.
 */
#include "qorvat/app/fleet/join_worker.hpp"

#include <algorithm>
#include <random>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "oxq/handle_hash.hpp"
#include "primitives/random.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/launch_state.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app::sync {
namespace {

using logging::info;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

constexpr std::string_view kBeaconLine = "BEACON: no advertiser on this platform yet \xE2\x80\x94 words carry the ceremony";

// `base` seconds times a uniform factor in [0.5, 1).
std::chrono::nanoseconds jittered(double base) {
  // Each thread has its own generator, so no locking is needed.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // The upper 53 bits fill a double exactly and give a value from 0 up to but not including 1.
  const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
  // A base of 8 gives 4 to just under 8 seconds, and 15 gives 7.5 to just under 15, so waiting
  // devices do not all ask at the same moment.
  return std::chrono::nanoseconds(static_cast<std::int64_t>(base * (0.5 + 0.5 * u) * 1e9));
}

// What the worker derives once and keeps to its end.
struct JoinRun {
  // Held by reference, so the request must outlive the run; its private parts are cleared only
  // after run_join returns.
  JoinRequest& req;
  base::Secret<32> seed;
  JoinKey hash{};
  JoinKey device{};
  // Drawn once per join, so each repeated request carries the same nonce.
  base::Secret<32> nonce;

  base::Clock& clock() { return *req.env.clock; }
  bool post() {
    auto posted = ::zemk::send_bind_request(req.env.endpoint, *req.keys, seed.span(), hash, nonce.span(), clock());
    if (posted) info(kBeaconLine);
    return posted.has_value();
  }
  // The outcome is dropped, because the join is finishing either way.
  void withdraw(std::string_view reason) {
    ::zemk::withdraw_bind_request(req.env.endpoint, *req.keys, hash, reason, clock());
  }
  void report(JoinEvent event) {
    if (req.events) (void)req.events(std::move(event));  // the UI side gone: go on to an end
  }
};

// The busy check: a stored binding must name this identity.
bool bound_elsewhere(JoinRun& run) {
  // Without a loader, or when it finds no stored binding, the device counts as free.
  if (!run.req.env.binding) return false;
  const std::optional<network::BindingParty> binding = run.req.env.binding();
  return binding && network::binding_names_other(*binding, run.seed.span(), run.hash);
}

// Withdraws the request, now that it has done its work, then looks once for a fleet key wrapped
// for us.
void finish_bound(JoinRun& run) {
  info("JOIN: bound \xE2\x80\x94 this device is in the fleet chain");
  run.withdraw("green");
  JoinKey seed{};
  std::copy_n(run.seed.data(), seed.size(), seed.begin());
  auto recovered = ::zemk::recover_fleet_key_from_fanout(run.req.env.endpoint, run.hash, run.req.keys->ed25519(),
                                                         seed, 0, {}, run.clock());
  base::wipe(seed.data(), seed.size());
  JoinBound bound{run.seed, run.hash, false, {}};
  // Finding no key is not a failure: the join is still reported as bound, with key_unwrapped
  // false, and the sponsor's confirm is left to bring the key.
  if (recovered && *recovered) {
    bound.key_unwrapped = true;
    bound.fleet_key = **recovered;
  }
  info("JOIN: fleet key {} \xE2\x80\x94 attesting",
       {LogValue::of_text(bound.key_unwrapped ? "recovered from fan-out" : "follows the sponsor's confirm (event-synced)")});
  run.report(std::move(bound));
}

// `ended` means that a failure has been reported or the user cancelled, so the caller has nothing
// left to do.
enum class JoinEnd : std::uint8_t { bound, ended };

// Polls the chain, waits and re-posts the request until the join ends.
JoinEnd wait_to_be_added(JoinRun& run, base::Receiver<::zemk::NoticeWake>& wakes) {
  // Both marks use the monotonic clock, so a change of the wall clock neither cuts the join short
  // nor stretches it.
  const base::Clock::Monotonic started = run.clock().monotonic_now();
  base::Clock::Monotonic last_post = started;
  auto repost_if_due = [&] {
    if (run.clock().monotonic_now() - last_post < kJoinRepostAfter) return;
    (void)run.post();  // a later post's failure is dropped
    // The mark moves after a failed post too, so the next try waits the full interval again.
    last_post = run.clock().monotonic_now();
  };
  for (;;) {
    // Looked at on each pass before any new request. A cancel reports no event, unlike the other
    // ways a join can end here.
    if (run.req.cancel && run.req.cancel->load()) {
      run.withdraw("cancel");
      return JoinEnd::ended;
    }
    // Checked only between waits, so the real end can come up to one fetch and one wait later.
    if (run.clock().monotonic_now() - started >= kJoinGiveUpAfter) {
      info("JOIN: ceremony ran too long without binding \xE2\x80\x94 stopping re-posts");
      run.withdraw("timeout");
      run.report(JoinFailed{std::string(kJoinTimedOut)});
      return JoinEnd::ended;
    }
    // Repeated on each pass, with the handle proof and our port, whenever a beacon channel exists.
    if (run.req.beacons) {
      (void)run.req.beacons->send(network::status::LanBeaconRequest{std::nullopt, run.hash, run.req.port});
    }
    auto members = ::zemk::check_chain_handle_proof(run.req.env.endpoint, run.hash, run.clock());
    if (!members) {
      // A foreign chain root cannot be cured by waiting, so it ends the join. Other fetch errors
      // are retried after a jittered pause.
      if (members.error().kind == ::zemk::FleetFetchError::Kind::other_root) {
        info("JOIN: chain genesis no longer matches this identity \xE2\x80\x94 aborting");
        run.withdraw("wrong-fleet");
        run.report(JoinFailed{std::string(kJoinWrongFleet)});
        return JoinEnd::ended;
      }
      info("JOIN: membership fetch failed ({}) \xE2\x80\x94 retrying", {LogValue::of_text(members.error().message)});
      run.clock().sleep_for(jittered(15.0));
      continue;
    }
    // The chain itself decides: only our device key among its members counts as bound, and a
    // notice merely makes us look sooner.
    if (std::find(members->begin(), members->end(), run.device) != members->end()) return JoinEnd::bound;
    // A wake-up leads straight to a new look at the chain, while a quiet wait may also renew the
    // request. A closed channel would return at once each time, so the sleep stands in for the
    // wait and keeps the loop from spinning.
    switch (run.req.env.wait(wakes, jittered(8.0))) {
      case ::zemk::WakeWait::woken: continue;
      case ::zemk::WakeWait::timed_out: repost_if_due(); continue;
      case ::zemk::WakeWait::closed:
        run.clock().sleep_for(jittered(8.0));
        repost_if_due();
        continue;
    }
  }
}

// Runs the steps in order: words, handle hash, busy check, first bind request, listener, then the
// wait. Each early return has reported its failure first.
void run_join(JoinRequest& req) {
  oxq::HandleSeed seed = oxq::handle_seed(req.handle);
  JoinRun run{req, base::Secret<32>(seed), {}, {}, primitives::random_secret<32>()};
  // The run keeps its own secret copy, so the raw seed can be wiped here.
  base::wipe(seed.data(), seed.size());
  // Sent before the handle is hashed and the service is asked, so the user sees the words without
  // waiting for either.
  run.report(JoinWords{::zemk::pair_words(req.keys->ed25519_public_key(), run.seed.span())});

  // A hash passed in with the request wins, then a supplied hasher, then the built-in one.
  if (req.handle_hash) {
    run.hash = *req.handle_hash;
  } else {
    run.hash = req.env.hash ? req.env.hash(req.handle) : oxq::hash_handle(req.handle);
  }
  run.device = req.keys->ed25519_public_key();
  // Done before the bind request, so a busy device leaves nothing behind at the service.
  if (bound_elsewhere(run)) {
    info("join: DEVICE BUSY \xE2\x80\x94 bound to another identity; refused post-proof");
    run.report(JoinFailed{ui_text(ui_key<54>()).to_string()});
    return;
  }

  {
    // A failure of this first request ends the join, whereas later repeats may fail without ending
    // it.
    auto posted = ::zemk::send_bind_request(req.env.endpoint, *req.keys, run.seed.span(), run.hash,
                                            run.nonce.span(), run.clock());
    if (!posted) {
      run.report(JoinFailed{ui_text(ui_key<316>(posted.error())).to_string()});
      return;
    }
    info(kBeaconLine);
  }

  auto [wake_tx, wake_rx] = base::channel<::zemk::NoticeWake>();
  if (req.env.listen) req.env.listen(network::zemk::NoticeListenerState{std::move(wake_tx), req.cancel, run.hash});
  { auto unheard = std::move(wake_tx); }  // without a listener the channel is closed at once

  if (wait_to_be_added(run, wake_rx) == JoinEnd::bound) finish_bound(run);
}

}  // namespace

void join_fleet_worker(JoinRequest request) {
  // A flag has to exist even if the caller gave none, because it is also what tells the listener
  // to stop.
  if (!request.cancel) request.cancel = std::make_shared<std::atomic<bool>>(false);
  if (request.keys) run_join(request);
  // Whatever the end, the listener sees the flag at its next pass and closes.
  request.cancel->store(true);
  // Comes last because it lets go of the cancel flag that was just set.
  drop_join_state(request);
}

// Wipes the handle and its hash, then releases the callbacks, beacons, keys and flag held by the
// request.
void drop_join_state(JoinRequest& request) {
  // Wiped before clearing, since clear() only sets the length to 0 and leaves the characters in
  // memory.
  base::wipe(request.handle.data(), request.handle.size());
  request.handle.clear();
  request.handle.shrink_to_fit();
  if (request.handle_hash) base::wipe(request.handle_hash->data(), request.handle_hash->size());
  request.handle_hash.reset();
  // The event function holds the results sender, so dropping it gives up the worker's end of that
  // channel.
  request.events = nullptr;
  request.beacons.reset();
  request.keys.reset();
  request.cancel.reset();
  request.env.listen = nullptr;
}

// Sleeps, then looks for the fleet key, up to kJoinConfirmLooks times. Null keys give an empty
// result at once. The wait object is const here, so wiping its seed is left to the caller.
std::optional<base::Secret<32>> wait_for_join_confirmation(const JoinConfirmWait& wait) {
  for (int look = 0; look < kJoinConfirmLooks && wait.keys; ++look) {
    wait.clock->sleep_for(kJoinConfirmEvery);
    auto recovered = ::zemk::recover_fleet_key_from_fanout(wait.endpoint, wait.handle_hash, wait.keys->ed25519(),
                                                           wait.handle_seed, 0, {}, *wait.clock);
    // Not wrapped for us yet, or the service away: look again.
    if (!recovered || !*recovered) continue;
    info("JOIN: the sponsor confirmed \xE2\x80\x94 fleet key recovered from fan-out, attesting");
    return std::move(**recovered);
  }
  info("JOIN: no confirm from the sponsor after {} looks \xE2\x80\x94 the join ends",
       {LogValue::of_unsigned(static_cast<std::uint64_t>(kJoinConfirmLooks))});
  return std::nullopt;
}

// Turns the outcome of the wait into the final result: without a key the bound result is discarded
// for a timeout failure, with one it is passed on marked as confirmed.
JoinResult confirmed_join(JoinResult bound, std::optional<base::Secret<32>> key) {
  if (!key) return JoinResult{JoinResult::kFailed, std::string(kJoinTimedOut)};
  bound.confirmed = true;
  bound.fleet_key = std::move(key);
  return bound;
}

// Words and failures carry only text. What remains is taken as JoinBound, and std::get would throw
// if the event held another type.
JoinResult join_result_of(JoinEvent event) {
  if (auto* words = std::get_if<JoinWords>(&event)) return JoinResult{JoinResult::kWords, std::move(words->words)};
  if (auto* failed = std::get_if<JoinFailed>(&event)) return JoinResult{JoinResult::kFailed, std::move(failed->text)};
  auto& bound = std::get<JoinBound>(event);
  JoinResult result{JoinResult::kBound, {}, {}, bound.handle_hash, bound.key_unwrapped};
  std::copy_n(bound.handle_seed.data(), 32, result.roots.party_seed.begin());
  // Both seeds in the roots are the handle's 32-byte seed.
  result.roots.identity_seed = result.roots.party_seed;
  result.roots.handle_proof = bound.handle_hash;
  // Stays empty when the key was not unwrapped, so the receiver cannot mistake a default value for
  // a key.
  if (bound.key_unwrapped) result.fleet_key = bound.fleet_key;
  return result;
}

}  // namespace qorvat::app::sync
