#include "qorvat/app/ceremony/round_store.hpp"

#include <algorithm>
#include <future>
#include <memory>
#include <string>

#include "base/encoding.hpp"
#include "base/wipe_whole.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/round_codec.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

constexpr std::string_view kKeypairsEntry = "keypairs";
constexpr std::string_view kSlotsEntry = "slots";

// A round's two entries as encoded on the UI thread, with the contact's label
// for the failure lines. Both hold secrets: wiped however the write ends.
struct RoundWrite {
  RoundWrite(std::string label, const types::Id32& party_key, std::optional<base::Bytes> keypairs,
             std::optional<base::Bytes> slots)
      : label(std::move(label)), party_key(party_key), keypairs(std::move(keypairs)), slots(std::move(slots)) {}
  RoundWrite(RoundWrite&&) = default;
  RoundWrite& operator=(RoundWrite&&) = default;
  ~RoundWrite() {
    if (keypairs) base::wipe_whole(*keypairs);
    if (slots) base::wipe_whole(*slots);
  }

  std::string label;
  types::Id32 party_key{};
  std::optional<base::Bytes> keypairs;
  std::optional<base::Bytes> slots;
};

RoundWrite encode_round(const types::Contact& c) {
  return {ceremony_label(c), c.identity_key, types::encode_round_keypairs(c.round), types::encode_round_slots(c.round)};
}

void log_store_failure(const std::string& label, std::string_view entry, const yelb::YelbError& e) {
  info("CLUTCH: storing the round's {} for {} failed: {}",
       {LogValue::of_text(std::string(entry)), LogValue::of_text(label), LogValue::of_text(yelb::yelb_error_fmt(e))});
}

void write_entry(const RoundWrite& w, std::string_view entry, std::optional<base::Bytes>& bytes,
                 yelb::DeviceVault& vault) {
  const auto key = storage::entry_key(entry, w.party_key);
  if (!bytes) {
    if (auto gone = vault.delete_entry(key); !gone) log_store_failure(w.label, entry, gone.error());
    return;
  }
  auto put = vault.put(key, *bytes);
  base::wipe_whole(*bytes);
  if (!put) log_store_failure(w.label, entry, put.error());
}

void write_round(RoundWrite& w, yelb::DeviceVault& vault) {
  write_entry(w, kKeypairsEntry, w.keypairs, vault);
  write_entry(w, kSlotsEntry, w.slots, vault);
}

// Runs `job` on the seal worker, or here when the worker has ended. The
// durable-write ticket keeps the quit path waiting for it.
void run_on_seal_worker(AppState& app, std::move_only_function<void()> job) {
  auto box = std::make_shared<std::move_only_function<void()>>(std::move(job));
  const bool posted = app.seal_worker.post([box, ticket = base::DurableWrites::raise(app.durable_writes)] { (*box)(); });
  if (!posted) (*box)();
}

// Reads one entry into the round; false when it is there but cannot be used.
template <class Decode>
bool read_entry(types::Contact& c, std::string_view entry, yelb::DeviceVault& vault, Decode decode, bool& found) {
  auto got = vault.get(storage::entry_key(entry, c.identity_key));
  if (!got) {
    info("CLUTCH: stored round {} of {} unreadable: {}",
         {LogValue::of_text(std::string(entry)), LogValue::of_text(ceremony_label(c)),
          LogValue::of_text(yelb::yelb_error_fmt(got.error()))});
    return false;
  }
  if (!*got) return true;
  found = true;
  auto decoded = decode(**got, c.round);
  base::wipe_whole(**got);
  if (!decoded) {
    info("CLUTCH: stored round {} of {} unreadable: {}",
         {LogValue::of_text(std::string(entry)), LogValue::of_text(ceremony_label(c)), LogValue::of_text(decoded.error())});
    return false;
  }
  return true;
}

}  // namespace

void store_round(const types::Contact& contact, yelb::DeviceVault& vault) {
  RoundWrite w = encode_round(contact);
  write_round(w, vault);
}

void post_round_store(AppState& app, const types::Contact& contact, std::move_only_function<void()> then) {
  if (!app.storage) {
    if (then) then();
    return;
  }
  run_on_seal_worker(app, [vault = app.storage, w = encode_round(contact), then = std::move(then)]() mutable {
    write_round(w, *vault);
    if (then) then();
  });
}

void post_round_forget(AppState& app, const types::Id32& party_key) {
  if (!app.storage) return;
  run_on_seal_worker(app, [vault = app.storage, party_key] { forget_stored_round(party_key, *vault); });
}

void wait_for_round_writes(AppState& app) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> written = done->get_future();
  if (app.seal_worker.post([done] { done->set_value(); })) written.wait();
}

void store_round_now(AppState& app, const types::Contact& contact) {
  if (!app.storage) return;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> written = done->get_future();
  post_round_store(app, contact, [done] { done->set_value(); });
  written.wait();
}

void forget_stored_round(const types::Id32& party_key, yelb::DeviceVault& vault) {
  for (std::string_view entry : {kKeypairsEntry, kSlotsEntry}) {
    if (auto gone = vault.delete_entry(storage::entry_key(entry, party_key)); !gone) {
      info("CLUTCH: deleting the stored round's {} failed: {}",
           {LogValue::of_text(std::string(entry)), LogValue::of_text(yelb::yelb_error_fmt(gone.error()))});
    }
  }
}

void reset_round(AppState& app, types::Contact& contact) {
  types::reset_ceremony_state(contact);
  post_round_forget(app, contact.identity_key);
}

std::size_t reload_rounds(AppState& app, yelb::DeviceVault& vault) {
  // What is read back includes every write posted before.
  wait_for_round_writes(app);
  std::size_t reloaded = 0;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    bool found = false;
    const bool keypairs_ok = read_entry(c, kKeypairsEntry, vault, types::decode_round_keypairs, found);
    const bool slots_ok = read_entry(c, kSlotsEntry, vault, types::decode_round_slots, found);
    const bool intact = keypairs_ok && slots_ok;
    const bool awaiting = c.clutch_state == types::ClutchState::AwaitingProof;
    if (awaiting && (!intact || !c.round.eggs_produced)) {
      info("CLUTCH: {} awaits the peer's proof but its round cannot be read back \u2014 starting the round over",
           {LogValue::of_text(ceremony_label(c))});
      reset_round(app, c);
      if (app.ceremony_rekey) app.ceremony_rekey(app, i);
      continue;
    }
    if (!intact) {
      // What was read of a broken round is dropped with it; an open one starts over.
      if (c.clutch_state == types::ClutchState::Complete) {
        c.round = types::CeremonyRound{};
        forget_stored_round(c.identity_key, vault);
      } else {
        reset_round(app, c);
        if (app.ceremony_rekey) app.ceremony_rekey(app, i);
      }
      continue;
    }
    if (!found) continue;
    info("CLUTCH: reloaded the open round for {} from the vault", {LogValue::of_text(ceremony_label(c))});
    ++reloaded;
    if (c.clutch_state != types::ClutchState::Complete && !c.round.eggs_produced) resume_round(app, i);
  }
  return reloaded;
}

}  // namespace qorvat::app
