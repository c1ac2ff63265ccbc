#pragma once
// The contacts that stand for ourselves (friends in whose conversation nobody
// else takes part) show the user's own profile name.

namespace qorvat::ui {

class QorvatApp;

// Gives every such contact the stored "profile.name" as its shown name; an
// absent or empty name, an unloaded store or no party id of ours changes nothing.
void settle_self_display(QorvatApp& app);

}  // namespace qorvat::ui
