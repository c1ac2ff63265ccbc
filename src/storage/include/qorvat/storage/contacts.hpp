#pragma once
// Contacts on the device: each contact's record in its own "state" entry, the
// friends in the list "contacts", the sibling devices in the list "siblings",
// and the jobs that write them off the UI thread.
//
// A save never rewrites a list it could not read: a storage error is returned
// and nothing is written. Only a list whose stored bytes are there but do not
// parse is started again, after its bytes are kept under "<name>.unreadable".
// The read-modify-write of each list is serialised within the process, so two
// saves running on different workers cannot drop each other's contact.

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "qorvat/types/contact.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::storage {

// Where the bytes of a list that no longer parses are kept before it is rebuilt.
inline constexpr std::string_view kUnreadableContacts = "contacts.unreadable";
inline constexpr std::string_view kUnreadableSiblings = "siblings.unreadable";

// Stores the contact's record, then makes sure it is listed: a sibling's device
// key in the sibling list, a friend's row (handle proof, identity key, avatar pin)
// in the contact list, replaced in place when its key or pin changed.
std::expected<void, yelb::YelbError> save_contact(const types::Contact& contact, yelb::DeviceVault& vault);

// A friend's row in the contact list, and the rows of every friend of `contacts`
// in their order (siblings are listed apart).
yelb::ContactListEntry friend_list_row(const types::Contact& contact);
std::vector<yelb::ContactListEntry> friend_list_rows(std::span<const types::Contact> contacts);

// The whole contact list, written under the same serialisation as save_contact.
std::expected<void, yelb::YelbError> write_contact_list(yelb::DeviceVault& vault,
                                                        const std::vector<yelb::ContactListEntry>& rows);

// A job for the job workers; it logs its failure.
std::move_only_function<void()> persist_contact_list_job(std::shared_ptr<yelb::DeviceVault> vault,
                                                         std::vector<yelb::ContactListEntry> rows);

// Observes the read-modify-write of the two lists, so a test can interleave two
// saves at their critical points without sleeping. Called on the saving thread.
class ListUpdateObserver {
 public:
  virtual ~ListUpdateObserver() = default;
  // Another save holds `list`; this one waits for it next.
  virtual void waiting(std::string_view list) = 0;
  // `list` has been read under its lock and is about to be changed and written.
  virtual void read(std::string_view list) = 0;
};

// Installs `observer` (null: none). The caller keeps it alive while installed.
void observe_list_updates(ListUpdateObserver* observer);

}  // namespace qorvat::storage
