// The pump's ring-tier step: every contact's link colour, compared with the
// last tick's so that only a change asks for a redraw.

#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump_screen_steps.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

bool ring_tiers_step(AppState& app) {
  const std::vector<types::Contact>& contacts = app.contacts;
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  const std::optional<types::Id32> ours_sibling = types::party_id(app.identity, true);
  std::vector<std::uint32_t>& seen = app.contact_link_colours;
  bool changed = seen.size() != contacts.size();
  if (changed) seen.resize(contacts.size());
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    const std::optional<types::Id32>& own = c.sibling ? ours_sibling : ours;
    const bool has_remote = own && types::remote_participant_count(c, *own) != 0;
    const std::uint32_t colour = contact_link_colour(contacts, c, has_remote);
    changed = changed || seen[i] != colour;
    seen[i] = colour;
  }
  if (!changed) return false;
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::ui
