/*
 * Marks a contact as due for a heavy weave and saves contacts, either through a worker created at
 * first need or directly in the calling thread.
 */
#include "qorvat/app/eras/heavy_weave.hpp"

#include <string>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::era {

void arm_heavy_weave(AppState& app, std::size_t contact, std::string_view reason) {
  if (contact >= app.contacts.size()) return;
  types::Contact& c = app.contacts[contact];
  // Any nonzero due value ends the call, so arming twice neither lowers a later epoch nor saves
  // again.
  if (c.sibling || !c.friendship_id || c.era_weave_due != 0) return;
  c.era_weave_due = 1;
  logging::info("ERA: heavy weave armed for {} \u2014 {}",
                {logging::LogValue::of_text(ceremony_label(c)), logging::LogValue::of_text(std::string(reason))});
  std::vector<types::Contact> records;
  // The queue gets its own copy, while c stays in app.contacts.
  records.push_back(types::clone_contact(c));
  spawn_contacts_save(app, std::move(records));
}

void spawn_contacts_save(AppState& app, std::vector<types::Contact> records) {
  if (!app.storage || records.empty()) return;
  if (!app.contacts_save) {
    app.contacts_save = std::make_shared<ContactsSaveWorker>(
        app.thread_starter, [](const types::Contact& c, yelb::DeviceVault& vault) { return storage::save_contact(c, vault); });
  }
  app.contacts_save->enqueue(app.storage, std::move(records));
}

std::expected<void, yelb::YelbError> save_contact_now(AppState& app, const types::Contact& contact) {
  // Forgetting comes first and does not depend on storage; without storage the call then succeeds
  // with nothing written.
  if (app.contacts_save) app.contacts_save->forget(contact.identity_key);
  if (!app.storage) return {};
  return storage::save_contact(contact, *app.storage);
}

}  // namespace qorvat::app::era
