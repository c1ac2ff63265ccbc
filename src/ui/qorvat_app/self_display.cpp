/*
 * Copies the stored profile name to the contacts that are no siblings and count no remote
 * participant beside this user's own party id; a missing or empty name, or no party id, changes
 * nothing.
 */
#include "qorvat/ui/qorvat_app/self_display.hpp"

#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

void settle_self_display(QorvatApp& app) {
  if (!app.settings) return;
  auto stored = app.settings->get("profile.name");
  if (!stored) return;
  auto name = (*stored)->as_string();
  if (!name || name->empty()) return;
  const auto own = types::party_id(app.identity, false);
  if (!own) return;
  for (types::Contact& c : app.contacts) {
    if (c.sibling || types::remote_participant_count(c, *own) != 0) continue;
    if (c.published_name != *name) c.published_name = *name;
  }
}

}  // namespace qorvat::ui
