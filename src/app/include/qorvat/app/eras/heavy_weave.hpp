#pragma once
// The heavy weave: a friendship's keys renewed by a whole new ceremony with
// the current era woven in. Arming only marks the friend as due; the pump's
// key generation step starts the ceremony. The mark is saved off the UI
// thread by the one "contacts-save" worker.

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "qorvat/types/contact.hpp"
#include "yelb/error.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::era {

// Marks the friend at `contact` due at once and logs "ERA: heavy weave armed
// for {} — {}" with `reason`, then saves a copy off the thread. Nothing for an
// index out of range, a sibling, a friend without a friendship id, or one
// already due (at once or at an epoch).
void arm_heavy_weave(AppState& app, std::size_t contact, std::string_view reason);

// Queues the records on the "contacts-save" worker (started on first use);
// without a storage handle nothing is saved.
void spawn_contacts_save(AppState& app, std::vector<types::Contact> records);

// Saves the contact on the calling thread, after dropping its copies waiting
// on the worker; nothing without a storage handle.
std::expected<void, yelb::YelbError> save_contact_now(AppState& app, const types::Contact& contact);

}  // namespace qorvat::app::era
