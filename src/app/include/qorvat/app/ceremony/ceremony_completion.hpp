#pragma once
// Completing a contact's round once both parties' secrets are in: the checks
// on the UI thread, the job handed to the completion thread ("clutch-ceremony")
// and the thread itself, which reports one result and wakes the UI loop with
// user event 8.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/crypto/clutch/ceremony_completion.hpp"
#include "qorvat/types/ceremony_result.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::uint32_t kCompletionWake = 8;

// How the ceremony's log lines name a contact: the first four bytes of its
// handle hash in lower-case hex.
std::string ceremony_label(const types::Contact& contact);

// Everything the completion thread needs, owned by it.
struct CompletionJob {
  base::Sender<types::CeremonyResult> results;
  crypto::clutch::CompletionInputs inputs;  // consumed: its secrets are wiped
  network::SocketAddr address;
  types::Id32 contact_id{};
  types::Id32 ceremony_id{};
  types::Id32 token{};
  std::uint64_t their_hqc_prefix = 0;
  base::EventWake wake;
  std::shared_ptr<const qorvat::app::DetachedWorkers> workers;  // none: the result is always wanted
};

// Starts the completion of the contact's round when it can go on: our party
// id, no completion running, a device key for them, both parties' secrets, the
// round's id. Sets `completion_running` while the thread runs; a refusal after
// it was set clears it again. Logs each refusal that the user could act on.
void start_ceremony_completion(AppState& app, std::size_t contact);

// Starts the thread "clutch-ceremony" on `job`; a thread that cannot be made
// ends the process.
void spawn_ceremony_completion(AppState& app, CompletionJob job);

// The thread body: eggs, proof, pair secret and chains; one result sent (a
// receiver that is gone drops it), then the wake.
void ceremony_completion_thread(CompletionJob job);

}  // namespace qorvat::app
