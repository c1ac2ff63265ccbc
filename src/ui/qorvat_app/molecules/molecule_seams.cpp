/*
 * Fills the callbacks in input_seams and dispatch_seams that are still empty and leaves those
 * already set as they are, so replacements have to be installed before the call. The index-based
 * callbacks look the molecule up at call time, because a position in app.molecules may name
 * another entry by then, or none.
 */
#include "qorvat/ui/qorvat_app/molecules/molecule_seams.hpp"

#include <optional>
#include <string>

#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

using groups::Id32;

void fill_molecule_seams(QorvatApp& app) {
  // The id is copied out, so the action does not depend on the entry staying where it was. With
  // two molecules, m = 2 gives nullopt.
  const auto id_of = [](QorvatApp& a, std::size_t m) -> std::optional<Id32> {
    if (m >= a.molecules.size()) return std::nullopt;
    return a.molecules[m].molecule_id;
  };
  if (!app.input_seams.found_molecule) {
    app.input_seams.found_molecule = [](QorvatApp& a) {
      found_molecule(a, a.search_box ? a.search_box->text() : std::string());
    };
  }
  DispatchSeams& seams = app.dispatch_seams;
  if (!seams.offer_molecule) {
    seams.offer_molecule = [id_of](QorvatApp& a, std::size_t m, std::size_t contact) {
      if (const auto g = id_of(a, m)) offer_molecule(a, *g, contact);
    };
  }
  if (!seams.leave_molecule) {
    seams.leave_molecule = [id_of](QorvatApp& a, std::size_t m) {
      const auto g = id_of(a, m);
      // An index past the end reports false without calling leave_molecule.
      return g && leave_molecule(a, *g);
    };
  }
  if (!seams.rename_molecule) {
    seams.rename_molecule = [id_of](QorvatApp& a, std::size_t m, std::string title) {
      if (const auto g = id_of(a, m)) rename_molecule(a, *g, title);
    };
  }
  if (!seams.toggle_molecule_mute) {
    seams.toggle_molecule_mute = [id_of](QorvatApp& a, std::size_t m) {
      if (const auto g = id_of(a, m)) toggle_molecule_muted(a, *g);
    };
  }
  if (!seams.join_molecule) {
    seams.join_molecule = [](AppState& a, const groups::BondOffer& offer) { join_molecule(a, offer.group_id); };
  }
}

}  // namespace qorvat::ui
