/*
 * Reads contacts, friendship chains and the own avatar from the vault, treating each item on its
 * own so that one bad entry costs only itself. Contacts are built in layers: the list row first,
 * then an id derived from the stored public key, then the decoded record, where a later layer
 * overrides an earlier one. A read error, an absent entry and undecodable bytes are kept apart
 * throughout, because they lead to different results. Only the avatar loader deletes anything
 * itself, and only on a verdict about the bytes.
 */
#include "qorvat/session/loaders.hpp"

#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/contact_state.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::session {
namespace {

using logging::LogValue;

using logging::info;

// The first four bytes in lower-case hex.
std::string short_id(std::span<const std::uint8_t, 32> id) { return base::to_hex(base::ByteView(id).first(4)); }

// The "pubkey" of a stored record, when it parses and holds 32 bytes.
std::optional<types::Id32> stored_pubkey(base::ByteView stored) {
  auto section = qxd::TypedSection::parse(types::contact_state_schema(), stored);
  if (!section) return std::nullopt;
  // The first field named "pubkey" decides: if it is empty or not 32 bytes the result is none, and
  // later fields are not tried.
  for (const auto& f : section->fields) {
    if (f.name != "pubkey") continue;
    if (f.values.empty()) return std::nullopt;
    auto key = f.values.front().as_bytes32();
    if (!key) return std::nullopt;
    return *key;
  }
  return std::nullopt;
}

types::Contact contact_from_row(const yelb::ContactListEntry& row, std::int64_t now) {
  types::Contact c;
  c.identity_hash = row.handle_proof;
  c.identity_key = row.device_key;
  c.identity_signature = row.signature;
  // A provisional id, which stays only if the record has neither a public key nor an id of its
  // own.
  c.id = row.device_key;
  c.added = now;
  c.roster_updated = now;
  return c;
}

}  // namespace

std::vector<types::Contact> load_contacts(yelb::DeviceVault& vault, base::Clock& clock) {
  std::vector<types::Contact> out;
  auto rows = yelb::load_contact_list(vault);
  if (!rows) {
    info("Failed to load contact list: {}", {LogValue::of_text(yelb::yelb_error_fmt(rows.error()))});
    return out;
  }
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    // The outer result tells whether the read worked, the inner one whether a record exists. Only
    // a failed read drops the contact here.
    auto stored = vault.get(storage::entry_key(storage::entry_names::state, row.device_key));
    if (!stored) {
      info("Failed to load contact state for {}: {}",
               {LogValue::of_text(short_id(row.handle_proof)), LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
      continue;
    }
    types::Contact c = contact_from_row(row, qxd::OrvenTime::now(clock));
    if (!*stored) {
      out.push_back(std::move(c));
      continue;
    }
    // The device key is kept on the contact: the record's decoder never reads it.
    if (auto pubkey = stored_pubkey(**stored)) {
      const auto digest = primitives::blake3(*pubkey);
      // Must come before the decoding below, so that an id stored in the record replaces this
      // derived one.
      std::copy(digest.begin(), digest.end(), c.id.begin());
      c.pubkey = *pubkey;
    }
    // Decodes straight into c, so after a failure c may be half filled; it is dropped and not
    // listed.
    if (auto decoded = types::decode_contact_state(c, **stored); !decoded) {
      info("Failed to load contact state for {}: {}",
               {LogValue::of_text(short_id(row.handle_proof)), LogValue::of_text(decoded.error())});
      continue;
    }
    out.push_back(std::move(c));
  }
  return out;
}

types::FriendshipList load_friendships(std::span<const types::Id32> ids, yelb::DeviceVault& vault,
                                       base::Clock& clock) {
  types::FriendshipList out;
  for (const auto& id : ids) {
    auto chains = groups::gc_retired_lanes_at_load(id, vault, clock);
    if (!chains) {
      info("Failed to load friendship {}: {}",
               {LogValue::of_text(short_id(id)), LogValue::of_text(yelb::yelb_error_fmt(chains.error()))});
      continue;
    }
    // An id that fails is skipped, so the result can be shorter than ids; match the entries by
    // their id and not by position.
    out.emplace_back(id, std::move(*chains));
  }
  return out;
}

std::optional<avatar::Avatar> load_local_avatar(std::span<const std::uint8_t, 32> handle_seed, yelb::DeviceVault& vault,
                                            avatar::Av1Decoder& decoder) {
  const auto key = storage::entry_key(storage::entry_names::avatar, handle_seed);
  auto stored = vault.get(key);
  if (!stored) {
    info("Avatar: vault read failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    return std::nullopt;
  }
  // Having no avatar is normal and is not logged.
  if (!*stored) return std::nullopt;
  info("Avatar: Loading from local vault");
  auto avatar = avatar::open_and_decode_avatar(**stored, handle_seed, decoder);
  if (avatar) return std::move(*avatar);
  // Deleting is final, so it needs proof that the bytes are bad. A missing decoder would otherwise
  // cost the user a good picture.
  if (avatar.error().kind != avatar::DecodeFailure::Kind::bad_data) {
    // The bytes may be fine: a decoder that is missing or in trouble is no verdict on them.
    info("Avatar: cached bytes kept \xE2\x80\x94 the decoder could not run: {}",
             {LogValue::of_text(avatar.error().text)});
    return std::nullopt;
  }
  info("Avatar: cached bytes failed to decode, evicting poisoned vault entry");
  (void)vault.delete_entry(key);
  // A failed delete changes nothing for the caller: there is no avatar to show either way.
  return std::nullopt;
}

}  // namespace qorvat::session
