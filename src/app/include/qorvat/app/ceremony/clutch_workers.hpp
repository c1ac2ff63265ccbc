#pragma once
// The ceremony's worker threads: key generation ("clutch-keygen"), KEM
// encapsulation ("clutch-kem-encap") and decapsulation ("clutch-kem-decap"),
// each detached and enlisted in the application's detached workers, each
// reporting once on its result channel and waking the UI thread (user events
// 5, 6 and 7); the completion thread ("clutch-ceremony") is started the same
// way (ceremony_completion.hpp). The era step's key generation runs as a job on the braid
// worker. The tick takes every result in.

#include <array>
#include <cstdint>
#include <memory>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "qorvat/types/era_keys.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::uint32_t kKeygenWake = 5;
inline constexpr std::uint32_t kKemEncapWake = 6;
inline constexpr std::uint32_t kKemDecapWake = 7;

// Starts the key generation for `contact_id`; the progress cell the worker writes.
std::shared_ptr<types::KeygenProgress> spawn_clutch_keygen(AppState& app, const std::array<std::uint8_t, 32>& contact_id);

// Starts the encapsulation to the peer's offered keys; `caller` comes back unchanged.
void spawn_kem_encap(AppState& app, types::ClutchPublicKeys peer, const types::ClutchEncapCaller& caller);

// Starts the decapsulation of the peer's response with our set.
void spawn_kem_decap(AppState& app, const std::array<std::uint8_t, 32>& contact_id,
                     types::ClutchKemResponseBody response, const types::ClutchKeypairs& ours);

// Posts the generation of the step that creates era `era` (leaving the era tagged
// `prior`) for `contact_id`; the tick stores the result on the contact.
void post_era_ephemerals(AppState& app, const std::array<std::uint8_t, 32>& contact_id, std::uint64_t era,
                         std::uint32_t prior);

// The worker bodies, on the thread they are started on.
void clutch_keygen_thread(base::Sender<types::ClutchKeygenResult> tx, std::shared_ptr<types::KeygenProgress> progress,
                          const std::array<std::uint8_t, 32>& contact_id, base::EventWake wake,
                          std::shared_ptr<const qorvat::app::DetachedWorkers> workers);
void kem_encap_thread(base::Sender<types::ClutchEncapResult> tx, types::ClutchPublicKeys peer,
                      const types::ClutchEncapCaller& caller, base::EventWake wake,
                      std::shared_ptr<const qorvat::app::DetachedWorkers> workers);
void kem_decap_thread(base::Sender<types::ClutchDecapResult> tx, const std::array<std::uint8_t, 32>& contact_id,
                      const types::ClutchKemResponseBody& response, const types::ClutchKeypairs& ours, base::EventWake wake,
                      std::shared_ptr<const qorvat::app::DetachedWorkers> workers);

// The tick's intake of the era step's key material, to its contact. Key pair
// sets are the pump's keygen step (keygen_results.hpp), KEM results its
// pickups (clutch_pickups.hpp). Whether any result came.
bool take_clutch_results(AppState& app);

}  // namespace qorvat::app
