/*
 * Connects the add-friend input seam to the text of the add-friend box; a missing box does
 * nothing, and a seam already set is kept.
 */
#include "qorvat/ui/qorvat_app/peers/search_field.hpp"

#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui::peers {

void add_friend(QorvatApp& app) {
  auto& box = app.add_friend_box();
  if (!box) return;
  add_friend(static_cast<AppState&>(app), box->text());
}

void fill_search_seams(QorvatApp& app) {
  if (!app.input_seams.add_friend) app.input_seams.add_friend = [](QorvatApp& app) { add_friend(app); };
}

}  // namespace qorvat::ui::peers
