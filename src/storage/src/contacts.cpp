/*
 * Saves contacts to the vault and keeps two lists of them, one for siblings and one for friends. A
 * save stores the contact's state first, then reads the matching list, changes it and writes it
 * back whole. Each list has a process-wide lock held over that sequence, since two overlapping
 * updates could otherwise each write back a list that lacks the other's row. An optional observer
 * hears when a save has to wait and when it has read its list.
 */
#include "qorvat/storage/contacts.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "qorvat/storage/log_helpers.hpp"
#include "qorvat/types/contact_state.hpp"

namespace qorvat::storage {

namespace {

// One lock per list for the whole process: held from the read to the write.
std::mutex& contact_list_lock() {
  static std::mutex mu;
  return mu;
}
std::mutex& sibling_list_lock() {
  static std::mutex mu;
  return mu;
}

// Borrowed, and null when nobody observes. Clearing it does not wait for a call already under way,
// so the observer must outlive any save that may have loaded the pointer.
std::atomic<ListUpdateObserver*> list_observer{nullptr};

// Takes the lock of `list`, telling the observer when another save holds it.
std::unique_lock<std::mutex> lock_list(std::mutex& mu, std::string_view list) {
  // Tried without blocking first, so that the observer is told before the wait begins and not
  // after it.
  std::unique_lock lock(mu, std::try_to_lock);
  if (!lock.owns_lock()) {
    if (auto* o = list_observer.load(std::memory_order_acquire)) o->waiting(list);
    lock.lock();
  }
  return lock;
}

void list_read(std::string_view list) {
  if (auto* o = list_observer.load(std::memory_order_acquire)) o->read(list);
}

// The list as stored, for an update. A storage error is returned as it is. A
// stored value that does not parse is kept aside first and the list starts empty.
template <class Decode>
auto read_for_update(yelb::DeviceVault& vault, std::string_view name, std::string_view aside, Decode decode)
    -> decltype(decode(base::ByteView{})) {
  using Rows = typename decltype(decode(base::ByteView{}))::value_type;
  auto stored = vault.get(yelb::identity_list_key(vault, name));
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return Rows{};
  auto rows = decode(**stored);
  // Only a parse error leads to a fresh list. Any other error goes back to the caller, which then
  // writes nothing over the stored list.
  if (rows || rows.error().kind != yelb::YelbError::Kind::Parse) return rows;
  // This copy must succeed before an empty list is returned, because the caller's save then
  // overwrites the original bytes. If it fails, the update ends here and the list stays as it was.
  if (auto kept = vault.put(yelb::identity_list_key(vault, aside), **stored); !kept) {
    return std::unexpected(kept.error());
  }
  log_info_values("STORAGE: the {} list does not parse ({}) \xE2\x80\x94 its bytes are kept under \"{}\" and it "
                  "starts again",
                  {display_to_string(name), display_to_string(yelb::yelb_error_fmt(rows.error())),
                   display_to_string(aside)});
  return Rows{};
}

std::expected<void, yelb::YelbError> list_sibling(const types::Contact& c, yelb::DeviceVault& vault) {
  // A sibling without a public key cannot be listed; its state is already stored, so this is a
  // success.
  if (!c.pubkey) return {};
  auto lock = lock_list(sibling_list_lock(), yelb::list_names::siblings);
  auto keys = read_for_update(vault, yelb::list_names::siblings, kUnreadableSiblings, yelb::decode_sibling_list);
  if (!keys) return std::unexpected(keys.error());
  list_read(yelb::list_names::siblings);
  if (std::find(keys->begin(), keys->end(), *c.pubkey) != keys->end()) return {};
  keys->push_back(*c.pubkey);
  return yelb::save_sibling_list(vault, *keys);
}

std::expected<void, yelb::YelbError> list_friend(const types::Contact& c, yelb::DeviceVault& vault) {
  auto lock = lock_list(contact_list_lock(), yelb::list_names::contacts);
  auto rows = read_for_update(vault, yelb::list_names::contacts, kUnreadableContacts, yelb::decode_contact_list);
  if (!rows) return std::unexpected(rows.error());
  list_read(yelb::list_names::contacts);
  const yelb::ContactListEntry wanted = friend_list_row(c);
  // Rows are matched by identity hash alone, so a new signature or key replaces the row in its
  // place instead of adding a second one.
  auto it = std::find_if(rows->begin(), rows->end(),
                         [&](const yelb::ContactListEntry& r) { return r.handle_proof == c.identity_hash; });
  if (it != rows->end()) {
    if (*it == wanted) return {};
    *it = wanted;
  } else {
    rows->push_back(wanted);
  }
  return yelb::save_contact_list(vault, *rows);
}

}  // namespace

yelb::ContactListEntry friend_list_row(const types::Contact& contact) {
  return {contact.identity_signature, contact.identity_hash, contact.identity_key};
}

std::vector<yelb::ContactListEntry> friend_list_rows(std::span<const types::Contact> contacts) {
  std::vector<yelb::ContactListEntry> rows;
  for (const types::Contact& c : contacts) {
    if (!c.sibling) rows.push_back(friend_list_row(c));
  }
  return rows;
}

void observe_list_updates(ListUpdateObserver* observer) { list_observer.store(observer, std::memory_order_release); }

std::expected<void, yelb::YelbError> save_contact(const types::Contact& contact, yelb::DeviceVault& vault) {
  // A failed state write leaves the list untouched. If the list step fails instead, the error is
  // returned but the new state stays stored.
  if (auto stored = types::store_contact_state(contact, vault); !stored) return stored;
  return contact.sibling ? list_sibling(contact, vault) : list_friend(contact, vault);
}

// Replaces the list without reading it, so `rows` must be complete: a friend missing from it is
// gone from the list. The lock only keeps the write from falling between another save's read and
// write.
std::expected<void, yelb::YelbError> write_contact_list(yelb::DeviceVault& vault,
                                                        const std::vector<yelb::ContactListEntry>& rows) {
  auto lock = lock_list(contact_list_lock(), yelb::list_names::contacts);
  return yelb::save_contact_list(vault, rows);
}

std::move_only_function<void()> persist_contact_list_job(std::shared_ptr<yelb::DeviceVault> vault,
                                                         std::vector<yelb::ContactListEntry> rows) {
  // The job writes the rows as they were when it was made, not as they are when it runs.
  return [vault = std::move(vault), rows = std::move(rows)] {
    if (auto r = write_contact_list(*vault, rows); !r) {
      log_info_values("CONTACT: avatar-pin persist failed: {}", {display_to_string(yelb::yelb_error_fmt(r.error()))});
    }
  };
}

}  // namespace qorvat::storage
