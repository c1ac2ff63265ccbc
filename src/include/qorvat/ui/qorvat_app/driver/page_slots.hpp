#pragma once

#include "qorvat/ui/qorvat_app/app_names.hpp"
// The Fleet and Security pages' slots in the dispatcher.

namespace qorvat::ui {

class QorvatApp;

// Fills the Fleet and Security pages' slots that are still empty.
void fill_default_page_slots(QorvatApp& app);

}  // namespace qorvat::ui
