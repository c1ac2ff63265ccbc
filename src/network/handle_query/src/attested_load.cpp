// The identity's state, loaded on the query worker's thread once the vault is bound.

#include "qorvat/network/handle_query/attested_load.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/session/loaders.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "qorvat/storage/contacts_upload.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qxd/document.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::network {
namespace {

using logging::LogValue;

using logging::info;

// Eight hex digits from the first 4 of the 32 bytes, short enough for a log line: an id starting
// de ad be ef prints as "deadbeef". It labels an identity in the log and is not used to compare
// two of them.
std::string hex8(const std::array<std::uint8_t, 32>& id) { return base::to_hex(base::ByteView(id.data(), 4)); }

// The stored fleet key, or the one this device's fan-out wrap holds (then stored).
std::optional<::zemk::FleetKey> ensure_fleet_key(yelb::DeviceVault& vault, const AttestedLoadInputs& in) {
  ::zemk::FleetKeyStore store(vault, "fleet_key");
  // A store that fails to read and one that holds no key take the same path: both fall through to
  // the fan-out.
  if (auto held = store.key(); held && *held) return std::move(**held);
  auto recovered = ::zemk::recover_fleet_key_from_fanout(in.endpoint, in.handle_proof, in.keys->ed25519(),
                                                         in.party_seed, 0, {}, *in.clock);
  // A failed request and a fan-out without a key both end as nothing. The load still goes on, and
  // sync_backup leaves the contacts backup alone.
  if (!recovered || !*recovered) return std::nullopt;
  info("RECOVERY: fleet key recovered from the fan-out (ira wrap \xE2\x80\x94 no sibling needed)");
  (void)store.put_key(**recovered);
  // The result of the store write above is ignored, so the key serves this run even if it was not
  // saved. ensure_fleet_key would then ask the fan-out again on its next call.
  return std::move(**recovered);
}

// Reads the ledger of booted contacts. Each failure ends in an empty list instead of an error, so
// the load continues; restore_contacts then holds back no row of the backup.
std::vector<storage::BootedRow> load_booted(yelb::DeviceVault& vault) {
  std::vector<storage::BootedRow> rows;
  const base::Secret<32> seed = storage::vault_seed(vault);
  auto stored = vault.get(storage::entry_key(storage::entry_names::booted, seed.span()));
  if (!stored) {
    info("BOOT: booted ledger unreadable \xE2\x80\x94 starting empty: {}",
         {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    return rows;
  }
  // No stored entry is the normal state before anything was booted, so unlike the two failures
  // around it this is not logged.
  if (!*stored) return rows;
  auto sections = qxd::parse_qxd_document(**stored);
  if (!sections) {
    info("BOOT: booted ledger unreadable \xE2\x80\x94 starting empty: {}", {LogValue::of_text(sections.error())});
    return rows;
  }
  // The cursor keeps the place in the sections between calls. The loop ends at the first call that
  // yields no row, so it has to live outside the loop.
  std::size_t cursor = 0;
  while (auto row = storage::decode_booted_ledger(*sections, cursor)) rows.push_back(*row);
  return rows;
}

// Builds a contact from the fields a backup row carries. The row has no roster time of its own, so
// the time the contact was added stands in for it. No friendship id is set.
types::Contact contact_from_backup(const storage::BackupRow& row) {
  types::Contact c;
  c.published_name = row.name;
  c.identity_hash = row.proof;
  c.identity_key = row.party_key;
  c.identity_signature = row.pin;
  c.added = row.added;
  c.roster_updated = row.added;
  c.pubkey = row.pubkey;
  c.trust_level = row.trust;
  // The party key is the id only for a row without a pubkey. With one, the next line replaces it
  // by the BLAKE3 hash of that pubkey.
  c.id = row.party_key;
  if (row.pubkey) c.id = primitives::blake3(*row.pubkey);
  return c;
}

// What the restore found at the service.
enum class Restore : std::uint8_t {
  clean_empty,   // the service holds no backup
  clean,         // a backup that opened and decoded: `rows`
  unclear,       // anything else: the backup may hold contacts we do not
};

// Merges the shared backup into `contacts` and the vault. `rows` receives all decoded rows, known
// and booted ones too, because sync_backup compares the whole backup with the local list. Only a
// `clean` result makes `rows` meaningful.
Restore restore_contacts(yelb::DeviceVault& vault, const AttestedLoadInputs& in, const ::zemk::FleetKey& fleet_key,
                         const std::vector<storage::BootedRow>& booted, std::vector<types::Contact>& contacts,
                         std::vector<storage::BackupRow>& rows) {
  info("Network: Syncing with cloud...");
  // The slot name and the key below both derive from the party seed and the fleet key, so without
  // a fleet key the backup can be neither found nor opened.
  const std::string slot = storage::contacts_backup_name(in.party_seed, fleet_key.span());
  auto fetched = ::zemk::zemk_blob_fetch(in.endpoint, slot);
  if (!fetched) return Restore::unclear;
  // Only an explicit "not found" counts as an empty service. A failed fetch or another state must
  // stay `unclear`, or sync_backup would take it as leave to upload over a backup it never saw.
  if (fetched->state == ::zemk::BlobFetch::State::not_found) return Restore::clean_empty;
  if (fetched->state != ::zemk::BlobFetch::State::found) return Restore::unclear;
  info("Cloud: Downloaded contacts blob ({} bytes)", {LogValue::of_unsigned(fetched->bytes.size())});
  const base::Secret<32> key = storage::contacts_backup_key(in.party_seed, fleet_key.span());
  auto opened = storage::open_contacts_backup(fetched->bytes, key.span());
  if (!opened) return Restore::unclear;
  rows = std::move(*opened);
  info("Cloud: Decoded {} contacts", {LogValue::of_unsigned(rows.size())});
  for (const storage::BackupRow& row : rows) {
    // The proof decides whether a contact is already here. The search covers contacts added
    // earlier in this loop, so a backup listing the same proof twice adds it once.
    const bool known = std::any_of(contacts.begin(), contacts.end(),
                                   [&](const types::Contact& c) { return c.identity_hash == row.proof; });
    if (known) continue;
    const bool was_booted = std::any_of(booted.begin(), booted.end(),
                                        [&](const storage::BootedRow& b) { return b.hp == row.proof; });
    // A booted contact would otherwise come back from the backup on the next load. Its row stays
    // in `rows`, so the local list can come out shorter than the backup, which makes sync_backup
    // upload a new one.
    if (was_booted) {
      info("BOOT: cloud backup still lists booted contact {} \xE2\x80\x94 not restored",
           {LogValue::of_text(hex8(row.proof))});
      continue;
    }
    types::Contact restored = contact_from_backup(row);
    (void)storage::save_contact(restored, vault);
    // The save result is ignored, so the contact is available in this session even if it could not
    // be written to the vault.
    contacts.push_back(std::move(restored));
  }
  return Restore::clean;
}

// Every local row has an identical downloaded row, and the counts agree.
bool backup_unchanged(const std::vector<storage::BackupRow>& local, const std::vector<storage::BackupRow>& remote) {
  // Order does not matter: local A, B against remote B, A is unchanged. The count is needed as
  // well, because local A against remote A, B would pass the search below although the backup
  // holds one row more.
  if (local.size() != remote.size()) return false;
  return std::all_of(local.begin(), local.end(), [&](const storage::BackupRow& row) {
    return std::find(remote.begin(), remote.end(), row) != remote.end();
  });
}

// Restores first and uploads second. The upload replaces a backup shared by the identity's
// devices, so contacts that only the backup had must be in `contacts` before it is written.
void sync_backup(yelb::DeviceVault& vault, const AttestedLoadInputs& in, const std::optional<::zemk::FleetKey>& fleet_key,
                 const std::vector<storage::BootedRow>& booted, std::vector<types::Contact>& contacts) {
  if (!fleet_key) {
    info("Cloud: no fleet key yet \xE2\x80\x94 skipping the contacts backup this round");
    return;
  }
  std::vector<storage::BackupRow> remote;
  const Restore restore = restore_contacts(vault, in, *fleet_key, booted, contacts, remote);
  if (restore == Restore::unclear) {
    // The backup all devices share may list contacts this one lacks: never
    // overwrite what could not be read.
    info("Cloud: contacts backup could not be read \xE2\x80\x94 not uploading this round");
    return;
  }
  // Taken after the restore, so the rows include the contacts just merged in.
  const auto local = storage::contacts_backup_rows(contacts);
  // The comparison applies only to a backup that was read. After `clean_empty` there is nothing to
  // compare with, and the upload goes ahead if there are contacts.
  if (restore == Restore::clean && backup_unchanged(local, remote)) {
    info("Cloud: {} contacts unchanged \xE2\x80\x94 skipping upload", {LogValue::of_unsigned(local.size())});
    return;
  }
  // An empty list is not uploaded; whatever the service holds stays as it is.
  if (contacts.empty()) return;
  (void)storage::upload_contacts_backup(in.endpoint, contacts, in.party_seed, fleet_key->span(), *in.keys,
                                        in.handle_proof, *in.clock);
}

// Each group's chains join the friendships and its conversation the
// conversations (unless one with its token is there); a local section that
// cannot be read counts as the default.
void load_groups(const std::shared_ptr<yelb::DeviceVault>& vault, base::Clock& clock, AttestedLoad& load) {
  for (groups::LoadedMolecule& group : groups::load_molecules(vault, clock)) {
    // A reference into the roster, which is moved away at the end of the loop body. The id must be
    // used before that move.
    const types::Id32& id = group.roster.molecule_id;
    if (group.chains) load.friendships.emplace_back(group.chains->friendship_id, std::move(*group.chains));
    const bool held = std::any_of(load.conversations.begin(), load.conversations.end(),
                                  [&](const conversation::Conversation& c) { return c.token == group.conversation.token; });
    if (!held) load.conversations.push_back(std::move(group.conversation));
    groups::MoleculeLocal local = groups::load_molecule_local(id, *vault).value_or(groups::MoleculeLocal{});
    load.molecules.push_back(AttestedGroup{std::move(group.roster), std::move(local)});
  }
  load.bond_offers = groups::load_bond_offers(*vault);
}

}  // namespace

// One conversation per distinct token, in contact order, with its stored state and messages. The
// own public key, derived from the party seed, is the other side of each.
std::vector<conversation::Conversation> load_conversations(const std::vector<types::Contact>& contacts,
                                                           const std::array<std::uint8_t, 32>& party_seed,
                                                           const std::shared_ptr<yelb::DeviceVault>& vault) {
  const types::Id32 own = primitives::Ed25519KeyPair::from_seed(party_seed).public_key();
  std::vector<conversation::Conversation> out;
  for (const types::Contact& c : contacts) {
    conversation::Conversation conv = session::contact_conversation(c, own);
    // Two contacts that give the same token share a conversation; the first one's is kept and the
    // second is passed over before anything is read for it.
    const bool loaded = std::any_of(out.begin(), out.end(),
                                    [&](const conversation::Conversation& o) { return o.token == conv.token; });
    if (loaded) continue;
    storage::load_conv_state(conv, c.identity_key, *vault);
    // Unreadable messages are logged and the conversation is still added, so one bad entry hides
    // neither that contact nor the ones after it.
    if (auto rows = storage::load_conversation_rows(conv, vault); !rows) {
      info("Network: Failed to load messages for {}: {}",
           {LogValue::of_text(hex8(c.id)), LogValue::of_text(yelb::yelb_error_fmt(rows.error()))});
    }
    out.push_back(std::move(conv));
  }
  return out;
}

// Runs its steps in dependency order: contacts, friendships, fleet key, booted ledger, backup,
// conversations, groups. Failures in the fleet key, the ledger or the backup only reduce what is
// loaded.
AttestedLoad attested_load(const std::shared_ptr<yelb::DeviceVault>& vault_handle, const AttestedLoadInputs& in) {
  yelb::DeviceVault& vault = *vault_handle;
  AttestedLoad load;
  load.vault_flag = vault.query_flag();

  info("Network: Loading contacts from disk...");
  load.contacts = session::load_contacts(vault, *in.clock);
  info("Network: Loaded {} contacts", {LogValue::of_unsigned(load.contacts.size())});

  info("Network: Loading friendship chains...");
  std::vector<types::Id32> ids;
  for (const types::Contact& c : load.contacts) {
    // Contacts without a friendship are skipped. Those that sync_backup restores further down
    // carry no friendship id, so collecting the ids before it misses nothing.
    if (c.friendship_id) ids.push_back(*c.friendship_id);
  }
  load.friendships = session::load_friendships(ids, vault, *in.clock);
  info("Network: Loaded {} friendships", {LogValue::of_unsigned(load.friendships.size())});

  load.own_avatar =
      session::load_local_avatar(in.party_seed, vault, in.decoder ? *in.decoder : avatar::system_av1_decoder());
  const auto fleet_key = ensure_fleet_key(vault, in);
  // Must come before sync_backup, which uses the ledger to hold back booted contacts.
  load.booted = load_booted(vault);
  sync_backup(vault, in, fleet_key, load.booted, load.contacts);
  // Runs after sync_backup so that restored contacts get a conversation too, and before
  // load_groups, which appends to this list: the assignment here would discard group conversations
  // added earlier.
  load.conversations = load_conversations(load.contacts, in.party_seed, vault_handle);
  load_groups(vault_handle, *in.clock, load);

  load.peers = in.peers;
  load.observed = in.observed;
  load.handle_proof = in.handle_proof;
  load.party_seed = in.party_seed;
  load.identities_known = in.identities_known;
  info("Network: Background loading complete");
  return load;
}

}  // namespace qorvat::network
