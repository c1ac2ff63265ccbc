/*
 * Runs the slow parts of a ceremony on detached threads: key generation, encapsulation,
 * decapsulation and completion. Each spawn function copies what its thread needs into a closure,
 * since the threads must not touch AppState, and each thread function sends its result through a
 * channel before it posts the wake. Work that finishes after the workers were abandoned is dropped
 * unsent. Era ephemerals go to the braid worker instead of a new thread, and take_clutch_results
 * collects them.
 */
#include "qorvat/app/ceremony/clutch_workers.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "base/wipe_whole.hpp"
#include "logging/log.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/crypto/clutch/exchange.hpp"
#include "qorvat/crypto/clutch/keygen.hpp"
#include "qorvat/types/clutch_secrets_wipe.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/app/app_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using ClutchContactId = std::array<std::uint8_t, 32>;

// A null handle counts as wanted, so the thread functions also work without a worker registry.
bool result_wanted(const std::shared_ptr<const qorvat::app::DetachedWorkers>& workers) { return !workers || !workers->abandoned(); }

// Starts `body` on the detached thread `name`, enlisted while it runs; a thread
// that cannot be made is a broken invariant.
template <class Body>
void start_ceremony_thread(AppState& app, std::string name, std::string_view failure, Body body) {
  // The entry is captured by the thread's closure, which keeps it alive as long as the closure
  // itself.
  auto entry = app.detached_workers->enlist(name);
  // Holding the body through a shared pointer lets a mutable body run from a const lambda, and the
  // lambda can be copied without copying the body and the keys inside it.
  auto shared = std::make_shared<Body>(std::move(body));
  const bool started = app.thread_starter(std::move(name), [shared, entry] { (*shared)(); });
  base::ensure(started, failure);
}

}  // namespace

// Progress is shared with whoever called spawn_clutch_keygen, so it can be watched while the key
// pairs are being made.
void clutch_keygen_thread(base::Sender<types::ClutchKeygenResult> tx, std::shared_ptr<types::KeygenProgress> progress,
                          const ClutchContactId& contact_id, base::EventWake wake, std::shared_ptr<const qorvat::app::DetachedWorkers> workers) {
  types::ClutchKeygenResult result{crypto::clutch::generate_clutch_keypairs(*progress), contact_id};
  if (!result_wanted(workers)) return;
  logging::log_record(logging::Level::info, "CLUTCH: Keypairs ready (ceremony_id computed when ping provenances available)");
  // A receiver that is gone drops the set, which wipes its secrets.
  (void)tx.send(std::move(result));
  base::post_event(wake, kKeygenWake);
}

// The peer's keys are taken by value because one of them is wiped in place after use.
void kem_encap_thread(base::Sender<types::ClutchEncapResult> tx, types::ClutchPublicKeys peer,
                      const types::ClutchEncapCaller& caller, base::EventWake wake,
                      std::shared_ptr<const qorvat::app::DetachedWorkers> workers) {
  auto enc = crypto::clutch::encapsulate_clutch(peer);
  // The working copy of the peer's McEliece key is wiped before it is freed.
  base::wipe_whole(peer.keys[types::pair_slot(types::ClutchAlgorithm::mceliece460896)]);
  if (!enc) {
    logging::log_record(logging::Level::info, "CLUTCH: offer carries malformed key material (version skew?) \u2014 dropped");
    return;
  }
  if (!result_wanted(workers)) return;
  (void)tx.send(types::ClutchEncapResult{std::move(enc->body), std::move(enc->secrets), caller});
  base::post_event(wake, kKemEncapWake);
}

void kem_decap_thread(base::Sender<types::ClutchDecapResult> tx, const ClutchContactId& contact_id,
                      const types::ClutchKemResponseBody& response, const types::ClutchKeypairs& ours, base::EventWake wake,
                      std::shared_ptr<const qorvat::app::DetachedWorkers> workers) {
  types::ClutchDecapResult result;
  result.contact_id = contact_id;
  // Names the key pair that was used, so the result can be compared with the keys the contact
  // holds when it arrives.
  result.our_hqc_prefix = types::hqc_prefix(ours.pair(types::ClutchAlgorithm::hqc256).public_key);
  // A failed decapsulation leaves the secrets at their default but still sends the result, so the
  // receiver learns that the attempt has ended.
  if (auto secrets = crypto::clutch::decapsulate_clutch(response, ours)) result.secrets = std::move(*secrets);
  if (!result_wanted(workers)) return;
  (void)tx.send(std::move(result));
  base::post_event(wake, kKemDecapWake);
}

// The returned progress is never null. Without worker channels no thread starts, and nothing will
// ever advance it.
std::shared_ptr<types::KeygenProgress> spawn_clutch_keygen(AppState& app, const ClutchContactId& contact_id) {
  auto progress = std::make_shared<types::KeygenProgress>();
  if (!app.worker_channels) return progress;
  start_ceremony_thread(app, "clutch-keygen", "Failed to spawn CLUTCH keygen thread",
                 [tx = app.worker_channels->keygen.tx, progress, contact_id, wake = app.event_wake,
                  workers = std::shared_ptr<const qorvat::app::DetachedWorkers>(app.detached_workers)] {
                   clutch_keygen_thread(tx, progress, contact_id, wake, workers);
                 });
  return progress;
}

void spawn_kem_encap(AppState& app, types::ClutchPublicKeys peer, const types::ClutchEncapCaller& caller) {
  if (!app.worker_channels) return;
  start_ceremony_thread(app, "clutch-kem-encap", "Failed to spawn KEM encap thread",
                 [tx = app.worker_channels->kem_encapsulation.tx, peer = std::move(peer), caller,
                  wake = app.event_wake, workers = std::shared_ptr<const qorvat::app::DetachedWorkers>(app.detached_workers)] {
                   kem_encap_thread(tx, peer, caller, wake, workers);
                 });
}

// Our key pairs are copied into the closure before this returns, so the caller may wipe its own
// set straight away, as start_round_work does.
void spawn_kem_decap(AppState& app, const ClutchContactId& contact_id, types::ClutchKemResponseBody response,
                     const types::ClutchKeypairs& ours) {
  if (!app.worker_channels) return;
  start_ceremony_thread(app, "clutch-kem-decap", "Failed to spawn KEM decap thread",
                 [tx = app.worker_channels->kem_decapsulation.tx, contact_id, response = std::move(response), ours,
                  wake = app.event_wake, workers = std::shared_ptr<const qorvat::app::DetachedWorkers>(app.detached_workers)] {
                   kem_decap_thread(tx, contact_id, response, ours, wake, workers);
                 });
}

void spawn_ceremony_completion(AppState& app, CompletionJob job) {
  // Set here and not by the caller, so that ceremony_completion_thread can see whether its result
  // is still wanted.
  job.workers = app.detached_workers;
  start_ceremony_thread(app, "clutch-ceremony", "Failed to spawn ceremony thread",
                        [job = std::move(job)]() mutable { ceremony_completion_thread(std::move(job)); });
}

void post_era_ephemerals(AppState& app, const ClutchContactId& contact_id, std::uint64_t era, std::uint32_t prior) {
  if (!app.worker_channels) return;
  (void)qorvat::app::post_boxed_job(app.braid_worker, [tx = app.worker_channels->era_ephemerals.tx, contact_id, era, prior,
                                          wake = app.event_wake]() mutable {
    (void)tx.send(types::EraEphemeralsResult{crypto::clutch::generate_era_ephemerals(era, prior), contact_id});
    // Shares the wake event of key generation, so one wake may stand for either kind of result.
    base::post_event(wake, kKeygenWake);
  });
}

// Empties the channel on each call, so several results behind a single wake are all handled.
// Returns true if at least one was taken.
bool take_clutch_results(AppState& app) {
  if (!app.worker_channels) return false;
  WorkerChannels& ch = *app.worker_channels;
  bool any = false;
  while (auto result = ch.era_ephemerals.rx.try_recv()) {
    any = true;
    era::on_era_material(app, result->contact_id, std::move(result->ephemeral));
  }
  return any;
}

}  // namespace qorvat::app
