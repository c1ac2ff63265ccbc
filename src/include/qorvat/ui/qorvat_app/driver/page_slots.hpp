#pragma once
// Default actions of the settings page slots whose page has no handler of its own yet.

namespace qorvat::ui {

class QorvatApp;

// Fills the Fleet page's slot when it is empty ("Add device", slot 0).
void fill_default_page_slots(QorvatApp& app);

}  // namespace qorvat::ui
