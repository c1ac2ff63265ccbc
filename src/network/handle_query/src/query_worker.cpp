// The query worker: probes and attests handles, one request at a time.

#include <algorithm>
#include <chrono>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "oxq/handle_hash.hpp"
#include "pemv/session.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/handle_query/vault_identity.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::network {
namespace {

using logging::LogValue;

using logging::info;

// What the stored fleet chain says of the handle.
enum class ChainVerdict : std::uint8_t { none, member, ours_first_op, foreign };
// With `error` set, the verdict stays `none`, the same value as for a handle without a chain.
// Callers must therefore test `error` first, or a failed fetch would read as a free handle. text()
// may only be called when `error` is set.
struct ChainRead {
  ChainVerdict verdict = ChainVerdict::none;
  std::optional<std::string> error;  // the fetch's text, or the fold's
  bool unverifiable = false;         // the chain came but did not fold

  // What a caller reports: a fold's text says so.
  std::string text() const { return unverifiable ? "chain unverifiable: " + *error : *error; }
};

// Fetches the chain for this proof, folds it to its member devices and places this device in
// relation to them.
ChainRead read_chain(const QueryWorkerEnv& env, const Key32& hp) {
  auto chain = ::zemk::zemk_fleet_get(env.lookup.endpoint, hp, *env.lookup.clock);
  if (!chain) return {ChainVerdict::none, chain.error()};
  if (!*chain) return {};
  auto members = ::zemk::fleet_chain_members(**chain);
  if (!members) {
    // A chain that folds to "empty" means the same as no chain at all, so it is no error.
    if (members.error().kind == ::zemk::FleetChainErrorKind::Empty) return {};
    return {ChainVerdict::none, ::zemk::debug_text(members.error()), true};
  }
  const Key32 device = env.keys.ed25519().public_key();
  // Membership is tested first: a device in the member list is `member` whatever the first
  // operation says. Only a device outside the list is judged by whether that operation names this
  // proof.
  if (std::find(members->begin(), members->end(), device) != members->end()) return {ChainVerdict::member, {}};
  if (!(*chain)->empty() && (*chain)->front().hp == hp) return {ChainVerdict::ours_first_op, {}};
  return {ChainVerdict::foreign, {}};
}

// True when this device's stored binding names another identity.
bool bound_elsewhere(const QueryWorkerEnv& env, const SessionRoots& roots) {
  const auto party = primitives::Ed25519KeyPair::from_seed(roots.party_seed).public_key();
  return device_binding_proof(env.services->device_vault(), roots.handle_proof, party);
}

// The worker looks at the gossiped addresses at least this often.
constexpr std::chrono::seconds kGossipTakeEvery{1};

// The addresses the application passed on: only noted for now.
void take_gossip(const QueryWorkerEnv& env) {
  if (!env.gossip) return;
  // take() empties the queue, so each address is logged once.
  for (const SocketAddr& addr : env.gossip->take()) {
    logging::log_record(logging::Level::debug, "Network: gossiped peer address {}",
                        {LogValue::of_addr(addr.to_log())});
  }
}

// Answers what an attest of this handle would meet, without registering anything. The handle is
// hashed first because the binding check needs the proof; a device bound elsewhere is then refused
// before the chain is fetched.
QueryResult probe(const QueryWorkerEnv& env, const std::string& handle) {
  const SessionRoots roots = session_roots_of(handle, env.lookup.hash);
  if (bound_elsewhere(env, roots)) {
    info("attest: DEVICE BUSY \xE2\x80\x94 this device is bound to another identity; refused post-proof");
    return Probed{ProbeVerdict::DeviceBusy, roots};
  }
  const ChainRead chain = read_chain(env, roots.handle_proof);
  // A chain that could not be fetched or folded says nothing about who holds the handle, so the
  // probe fails and gives no verdict.
  if (chain.error) {
    if (chain.unverifiable) {
      info("Network: probe fold failed (indeterminate, not taken): {}", {LogValue::of_text(*chain.error)});
      return Failed{chain.text()};
    }
    info("Network: probe fetch failed: {}", {LogValue::of_text(*chain.error)});
    return Failed{*chain.error};
  }
  // Fresh is what remains when there is no chain. That holds only because errors have already
  // returned above.
  ProbeVerdict verdict = ProbeVerdict::Fresh;
  if (chain.verdict == ChainVerdict::member) verdict = ProbeVerdict::Member;
  if (chain.verdict == ChainVerdict::ours_first_op) verdict = ProbeVerdict::JoinOurs;
  if (chain.verdict == ChainVerdict::foreign) verdict = ProbeVerdict::Taken;
  info("Network: probe \xE2\x86\x92 {}", {LogValue::of_text(probe_verdict_name(verdict))});
  return Probed{verdict, roots};
}

// The attest; a storage-init failure also returns its text in `storage_failure`.
QueryResult attest(const QueryWorkerEnv& env, const SessionRoots& roots, bool persist,
                   std::optional<std::string>& storage_failure) {
  // The order matters: the bootstrap registers, the chain read confirms, and only then are the
  // proof and seed published, the session sealed, the vault bound and the state loaded.
  info("Network: Querying handle...");
  const std::uint16_t port = env.port_slot->get();
  auto store = wait_for_peer_store(*env.peer_store_slot, *env.lookup.clock);

  zemk::BootstrapOutcome outcome =
      zemk::run_bootstrap(env.bootstrap, env.keys, roots.party_seed, roots.handle_proof, port);
  const Key32 device = env.keys.ed25519().public_key();
  std::vector<wire::PeerRecord> others;
  for (const wire::PeerRecord& r : outcome.peers) {
    // This device's own record is left out so that it does not enter the store as its own peer.
    // `outcome.peers` itself stays unfiltered for the uses below.
    if (r.device_key != device) others.push_back(r);
  }
  if (!others.empty()) {
    {
      // The inner block releases the lock before the log call. Peers are stored before the
      // bootstrap error is looked at, so a failed attest still keeps the addresses it learned.
      auto locked = store->lock();
      for (const wire::PeerRecord& r : others) zemk::peer_store_upsert(locked, r);
    }
    info("Network: Added {} peer(s) to store", {LogValue::of_unsigned(others.size())});
  }
  if (outcome.error) {
    info("Network: ERROR - {}", {LogValue::of_text(outcome.error->message)});
    // The caller must react differently to these kinds, so they keep their own result. `other`
    // leaves the switch and becomes a plain failure with the message.
    switch (outcome.error->kind) {
      case zemk::BootstrapError::Kind::device_locked: return DeviceLocked{};
      case zemk::BootstrapError::Kind::not_in_fleet: return Failed{outcome.error->message, FailedKind::not_in_fleet};
      case zemk::BootstrapError::Kind::device_owned: return Failed{outcome.error->message, FailedKind::device_owned};
      case zemk::BootstrapError::Kind::other: break;
    }
    return Failed{outcome.error->message};
  }

  const ChainRead chain = read_chain(env, roots.handle_proof);
  // Returns before the slots are touched: an unreadable chain is no proof of a takeover, so it
  // must not be reported as Claimed.
  if (chain.error) {
    info("Network: attest verdict indeterminate (keeping session): {}", {LogValue::of_text(chain.text())});
    return Failed{chain.text()};
  }
  if (chain.verdict == ChainVerdict::foreign) {
    info("Network: Handle is CLAIMED by another device (fold-verified different identity)");
    // Claimed has to carry a peer record. If the bootstrap returned none, the same finding goes
    // out as a failure instead.
    if (!outcome.peers.empty()) return Claimed{outcome.peers.front()};
    info("Network: chain-proven takeover but no peer record echoed \xE2\x80\x94 treating as retryable");
    return Failed{"handle claimed by another identity (no peer record)"};
  }

  // Reached for every verdict but `foreign`, including a handle that has no chain. The other
  // holders of these slots see the identity from here on, before the vault is open.
  env.handle_proof_slot->set(roots.handle_proof);
  env.party_seed_slot->set(roots.party_seed);
  info("Network: Handle registered to this device");
  if (persist) {
    pemv::SessionSecret secret{{base::Secret<32>(roots.party_seed), base::Secret<32>(roots.identity_seed),
                                base::Secret<32>(roots.handle_proof)}};
    auto sealed = env.files ? pemv::seal_session(secret, *env.files) : pemv::seal_session(secret);
    // A session that cannot be sealed is only logged. The attest goes on, and the loss shows at
    // the next start, when there is nothing to resume.
    if (!sealed) {
      info("Network: session persist FAILED (resume will not survive restart): {}", {LogValue::of_text(sealed.error())});
    }
  }
  auto vault = device_vault_set_identity(*env.services, roots.party_seed, roots.identity_seed, env.device_id);
  if (!vault) {
    std::string text = "storage init failed: " + yelb::yelb_error_fmt(vault.error());
    info("Network: {}", {LogValue::of_text(text)});
    // Passed back to query_worker_main, which keeps it across requests and answers later attests
    // with this text.
    storage_failure = text;
    return Failed{std::move(text)};
  }

  AttestedLoadInputs in;
  in.endpoint = env.lookup.endpoint;
  in.party_seed = roots.party_seed;
  in.handle_proof = roots.handle_proof;
  // The keys and the clock are borrowed from `env`. That holds because attested_load finishes
  // before this function returns.
  in.keys = &env.keys;
  in.peers = outcome.peers;
  in.observed = outcome.observed;
  in.identities_known = outcome.identities_known;
  in.clock = env.lookup.clock;
  in.decoder = env.decoder;
  return Attested{std::make_shared<const AttestedLoad>(attested_load(*vault, in))};
}

}  // namespace

HandleHasher memory_hard_handle_hash() {
  return [](std::string_view handle) { return oxq::hash_handle(handle); };
}

// Only the proof goes through the given hasher. The two seeds come from oxq::handle_seed and are
// equal here, though they are passed on separately to the session and the vault.
SessionRoots session_roots_of(std::string_view handle, const HandleHasher& hash) {
  SessionRoots roots;
  roots.party_seed = oxq::handle_seed(handle);
  roots.identity_seed = roots.party_seed;
  roots.handle_proof = hash(handle);
  return roots;
}

const char* probe_verdict_name(ProbeVerdict v) {
  switch (v) {
    case ProbeVerdict::Fresh: return "Fresh";
    case ProbeVerdict::Member: return "Member";
    case ProbeVerdict::JoinOurs: return "JoinOurs";
    case ProbeVerdict::Taken: return "Taken";
    case ProbeVerdict::DeviceBusy: return "DeviceBusy";
  }
  // Reached only for a value outside the enum. The switch has no default, so a compiler can warn
  // when a new verdict is not named.
  return "?";
}

// Sends one result per request, in the order received. The thread owns both channel ends and
// `env`, so nothing here depends on the caller's stack.
void query_worker_main(base::Receiver<QueryRequest> requests, base::Sender<QueryResult> results, QueryWorkerEnv env) {
  info("Network: Query worker initialized");
  // After a storage-init failure every later attest is answered with the
  // same failure: the caller is never left waiting.
  std::optional<std::string> storage_failure;
  for (;;) {
    take_gossip(env);
    // The wait has a deadline so that an idle worker still returns to take_gossip about once a
    // second.
    auto request = requests.recv_until(std::chrono::steady_clock::now() + kGossipTakeEvery);
    if (!request) {
      // A closed channel is the signal to end, sent by the HandleQuery destructor. The other error
      // is the deadline passing, which just starts another round.
      if (request.error() == base::RecvError::closed) break;
      continue;
    }
    QueryResult result = std::visit(
        [&](const auto& r) -> QueryResult {
          using R = std::decay_t<decltype(r)>;
          // Stands ahead of the storage-failure test, so probes are still answered after one. For
          // attests that test comes before session_roots_of, which spares the costly hash when the
          // answer is already known.
          if constexpr (std::is_same_v<R, Probe>) {
            return probe(env, r.handle);
          } else if (storage_failure) {
            return Failed{*storage_failure};
          } else if constexpr (std::is_same_v<R, AttestHandle>) {
            return attest(env, session_roots_of(r.handle, env.lookup.hash), true, storage_failure);
          } else if constexpr (std::is_same_v<R, AttestRoots>) {
            return attest(env, r.roots, true, storage_failure);
          } else {
            // The remaining request type brings its roots like AttestRoots but is not persisted,
            // so no session is sealed for it.
            return attest(env, r.roots, false, storage_failure);
          }
        },
        *request);
    (void)results.send(std::move(result));
  }
}

}  // namespace qorvat::network
