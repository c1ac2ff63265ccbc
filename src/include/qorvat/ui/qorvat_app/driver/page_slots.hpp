#pragma once
// Default actions of the settings page slots whose work exists already.

namespace qorvat::ui {

class QorvatApp;

// Fills the empty slots of the You page ("Add" a custom field, slot 2), the
// Vault page ("Refresh", slot 0), the Diagnostics page (the log view, slot 3),
// the Language page (language r at slot r) and the About page (the version
// words, slot 3); a handler already there is kept.
void fill_default_page_slots(QorvatApp& app);

}  // namespace qorvat::ui
