/*
 * Keeps the fleet key wrapped for the current members and this device's copy of it up to date. The
 * sync job compares the chain with the fan-out header; signs of a departed member lead to a heal
 * that mints a new key and re-seals the state, and otherwise the key is established through an
 * ordinary request. The other two jobs extend the fan-out under the key the device already has.
 * They share one in-flight flag through each job's context, so a job that finds it taken backs off
 * instead of waiting.
 */
#include "zemk/fleet_key_jobs.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fstate_sync.hpp"
#include "fleet_values.hpp"

namespace zemk {
namespace {

using detail::contains;

// Clears the flag when this scope set it.
class InFlight {
 public:
  // A null flag, or one another job has already set, leaves this scope not owning it; the compare
  // and the set are one atomic step, so two jobs cannot both win.
  explicit InFlight(const InFlightFlag& flag) : flag_(flag) {
    bool expected = false;
    owned_ = flag_ && flag_->compare_exchange_strong(expected, true);
  }
  ~InFlight() {
    if (owned_) flag_->store(false);
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  bool owned() const { return owned_; }

 private:
  InFlightFlag flag_;
  bool owned_ = false;
};

std::vector<Key32> without_locked(std::vector<Key32> members, std::span<const Key32> locked_out) {
  std::erase_if(members, [&](const Key32& m) { return std::find(locked_out.begin(), locked_out.end(), m) != locked_out.end(); });
  return members;
}

// Stores a key this device obtained: the vault first, then the holder.
void keep_key(KeySyncJob& job, const FleetKey& key, std::string_view stored_line, std::string_view failed_line) {
  FleetKeyStore store(*job.vault, job.entry_name);
  if (auto put = store.put_key(key); put) {
    if (!stored_line.empty()) logging::log_info(stored_line);
  } else if (!failed_line.empty()) {
    logging::log_record(logging::Level::info, failed_line, {logging::LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
  }
  // Set even when the vault write failed, so the running process can use the key although it was
  // not stored.
  if (job.holder) job.holder->set(key);
}

// The state a heal merges into: pulled under the held key, or empty when the slot
// truly is; nothing when this device cannot know what the fleet's state is.
std::optional<FleetStateDocument> heal_base(KeySyncJob& job, std::string& why) {
  const FleetJobContext& c = job.context;
  FleetKeyStore store(*job.vault, job.entry_name);
  auto held = store.key();
  // With no readable key the pull still goes out, since its result tells an empty slot from an
  // occupied one.
  const FleetKey probe_key = held && *held ? **held : FleetKey();
  auto pulled = pull_fleet_state(c.endpoint, c.hp, probe_key.span(), *c.clock);
  if (!pulled) {
    why = pulled.error().message;
    return std::nullopt;
  }
  if (*pulled) {
    if (held && *held) return std::move(**pulled);
    why = "the slot holds a state this device cannot have opened";
    return std::nullopt;
  }
  return FleetStateDocument{};
}

// done ends the sync job, even where another job holds the flag or the mint failed; skipped lets
// it go on to establish the key the ordinary way.
enum class Heal { done, skipped };

Heal shrink_heal(KeySyncJob& job, const FoldedFleetChain& chain, const std::vector<Key32>& members) {
  const FleetJobContext& c = job.context;
  InFlight in_flight(c.in_flight);
  if (!in_flight.owned()) return Heal::done;

  std::string why;
  // Runs before the mint because keep_key later replaces the stored key this pull needs; without a
  // base, the push would seal a state lacking the other devices' rows.
  auto base_state = heal_base(job, why);
  if (!base_state) {
    logging::log_record(logging::Level::info, "FLEET: shrink heal skipped \xE2\x80\x94 the fleet's state cannot be read here ({}); a keyholder heals",
             {logging::LogValue::of_text(why)});
    return Heal::skipped;
  }

  FleetKeyStore store(*job.vault, job.entry_name);
  auto minted = mint_fleet_key(c.endpoint, c.hp, c.own, members, c.handle_seed, store.revision_floor(), *c.clock);
  if (!minted) {
    logging::log_record(logging::Level::info, "FLEET: shrink heal \xE2\x80\x94 mint not ours ({}); adopting the current fan-out",
             {logging::LogValue::of_text(minted.error())});
    // A failed mint adopts the key the fan-out holds for this device; if that yields nothing the
    // old key stays, and the caller still treats the heal as finished.
    auto recovered = recover_fleet_key_from_fanout(c.endpoint, c.hp, c.own, c.handle_seed, store.revision_floor(),
                                                   c.locked_out, *c.clock);
    if (recovered && *recovered) keep_key(job, **recovered, {}, {});
    return Heal::done;
  }
  keep_key(job, minted->key, {}, "FLEET: minted key cache failed: {}");
  // The floor and the exclusions are recorded only after a successful mint; the next sync compares
  // against these exclusions, and without them the same departed devices would trigger another
  // mint.
  store.raise_revision_floor(minted->revision);
  (void)store.set_minted_exclusions(fleet_exclusions(chain, c.locked_out));

  FleetStateDocument merged = merge_fstate(std::move(*base_state), job.local_state);
  auto pushed = push_fleet_state_sealed(c.endpoint, c.hp, c.own, minted->key.span(), merged, *c.clock);
  // A failed push does not undo the mint: the new key is already kept, and listeners are told in
  // both cases.
  if (pushed) {
    logging::log_record(logging::Level::info, "FLEET: shrink heal \xE2\x80\x94 minted at revision {} ({} ira(s) wrapped), fstate re-sealed",
             {logging::LogValue::of_unsigned(minted->revision), logging::LogValue::of_unsigned(members.size())});
  } else {
    logging::log_record(logging::Level::info, "FLEET: shrink heal \xE2\x80\x94 minted at revision {} but the re-seal push failed ({}); the next "
             "roster/settings write re-seals",
             {logging::LogValue::of_unsigned(minted->revision), logging::LogValue::of_text(pushed.error())});
  }
  if (job.notify) (void)job.notify->send(FleetKeyChanged{minted->revision});
  if (job.wake) job.wake(kFleetWakeCode);
  return Heal::done;
}

}  // namespace

void FleetKeyHolder::set(const FleetKey& key) {
  std::lock_guard lock(mu_);
  key_ = key;
}

std::optional<FleetKey> FleetKeyHolder::get() const {
  std::lock_guard lock(mu_);
  return key_;
}

std::expected<std::vector<Key32>, std::string> fetch_and_fold_fleet_chain(const ZemkEndpoint& endpoint,
                                                                          const Key32& hp, base::Clock& clock) {
  auto ops = zemk_fleet_get(endpoint, hp, clock);
  if (!ops) return std::unexpected(ops.error());
  if (!*ops) return std::vector<Key32>{};
  auto members = fleet_chain_members(**ops);
  if (!members) return std::unexpected("stored fleet invalid: " + debug_text(members.error()));
  return std::move(*members);
}

// Sends one outcome through done whichever branch is taken; its done flag is true only when
// grow_fanout succeeded, and otherwise text says why not.
void rewrap_fanout_for_members(RewrapJob job) {
  const FleetJobContext& c = job.context;
  RewrapOutcome outcome;
  InFlight in_flight(c.in_flight);
  if (!job.fleet_key) {
    outcome.text = job.no_key_text;
  } else if (!in_flight.owned()) {
    outcome.text = "Another fleet key update is running \xE2\x80\x94 try again in a moment.";
  } else if (auto members = fetch_and_fold_fleet_chain(c.endpoint, c.hp, *c.clock); !members) {
    outcome.text = members.error();
  } else {
    const auto current = without_locked(std::move(*members), c.locked_out);
    auto grown = grow_fanout(c.endpoint, c.hp, c.own, job.fleet_key->span(), current, c.handle_seed, *c.clock);
    outcome.done = grown.has_value();
    if (!grown) outcome.text = grown.error();
  }
  (void)job.done.send(std::move(outcome));
}

// Sends no outcome: without the flag, a chain or an unlocked member it returns silently, and only
// a missing key or the grow result is logged.
void grow_fanout_job(GrowJob job) {
  const FleetJobContext& c = job.context;
  InFlight in_flight(c.in_flight);
  if (!in_flight.owned()) return;
  if (!job.fleet_key) {
    logging::log_info("FANOUT: grow skipped \xE2\x80\x94 this device does not hold the current key");
    return;
  }
  auto chain = fetch_folded_fleet_chain(c.endpoint, c.hp, *c.clock);
  if (!chain || !*chain) return;
  const auto members = unlocked_members((*chain)->fold, c.locked_out);
  if (members.empty()) return;
  auto grown = grow_fanout(c.endpoint, c.hp, c.own, job.fleet_key->span(), members, c.handle_seed, *c.clock);
  if (grown) {
    logging::log_record(logging::Level::info, "FANOUT: grew to revision {} \xE2\x80\x94 {} ira(s) wrapped, key unchanged",
             {logging::LogValue::of_unsigned(*grown), logging::LogValue::of_unsigned(members.size())});
  } else {
    logging::log_record(logging::Level::info, "FANOUT: grow failed: {}", {logging::LogValue::of_text(grown.error())});
  }
}

void fleet_key_sync_job(KeySyncJob job) {
  const FleetJobContext& c = job.context;
  // Only peeks at the flag. Claiming it here would make shrink_heal's own claim fail, and that
  // would return done without healing.
  if (c.in_flight && c.in_flight->load()) return;

  if (auto chain = fetch_folded_fleet_chain(c.endpoint, c.hp, *c.clock); chain && *chain) {
    const auto members = unlocked_members((*chain)->fold, c.locked_out);
    auto header = fetch_fanout_header(c.endpoint, c.hp, *c.clock);
    if (header && *header && !members.empty()) {
      // A surplus wrap is one sign that a member left; the record of what the last
      // mint here already left out catches a removal that an add has since hidden.
      const FleetKeyStore store(*job.vault, job.entry_name);
      const auto excluded = fleet_exclusions(**chain, c.locked_out);
      const auto accounted = store.minted_exclusions();
      const bool left_since_mint =
          std::any_of(excluded.begin(), excluded.end(), [&](const Key32& k) { return !contains(accounted, k); });
      // Example: wraps exist for A, B and C, then C leaves and D joins. Three wraps against three
      // members shows nothing, but C is in excluded and not in accounted, so the heal runs; once
      // the mint has recorded C, it no longer counts.
      if ((*header)->wraps.size() > members.size() || left_since_mint) {
        if (shrink_heal(job, **chain, members) == Heal::done) return;
      }
    }
  }

  // Borrows own and the vault from job, which this function holds by value until the request is
  // done.
  EstablishRequest request{c.hp, &c.own, c.handle_seed, job.vault.get(), job.entry_name, job.local_state, job.carry,
                           c.locked_out};
  auto key = establish_fleet_mint(c.endpoint, request, *c.clock);
  if (!key) {
    logging::log_record(logging::Level::info, "FLEET: fleet key sync failed: {}", {logging::LogValue::of_text(key.error())});
    return;
  }
  // An empty result is not a failure; the stored key and the holder stay as they were.
  if (*key) keep_key(job, **key, "FLEET: fleet key synced from fan-out", "FLEET: fleet key cache failed: {}");
}

}  // namespace zemk
