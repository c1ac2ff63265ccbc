#pragma once
// The Fleet and Security pages' slots in the dispatcher.

namespace qorvat::ui {

class QorvatApp;
struct AppState;

// Fills the Fleet and Security pages' slots that are still empty.
void fill_default_page_slots(QorvatApp& app);

}  // namespace qorvat::ui
