#pragma once
// What the screens' presses and keys call for groups: the group actions, by
// the index of the molecule a panel shows.

namespace qorvat::ui {

class QorvatApp;

// The input and dispatch seams of the group actions, where not set yet.
void fill_molecule_seams(QorvatApp& app);

}  // namespace qorvat::ui
