#pragma once
// The drain's steps and handlers that still reach the screens' state: the
// tables leave their places empty and the object the host drives fills them.

namespace qorvat::ui {

class QorvatApp;

// Fills the drain entries that take the whole application.
void fill_screen_steps(QorvatApp& app);

}  // namespace qorvat::ui
