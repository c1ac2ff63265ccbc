#pragma once
// The screenshot driver's avatar states: a picture picked as our avatar, made
// into its disc by the picker's own pipeline, shown on the Ready screen with a
// friend's avatar beside it and the inbox's two bind attempts ("ready-avatar"),
// and on the You page ("you-page").

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::shots {

// Our avatar from a picture written here and prepared as the picker prepares a
// dropped file; false when the picture could not be made.
bool pick_shot_avatar(ui::QorvatApp& app);

// The first friend listed gets an avatar of its own, and the inbox channel two
// bind attempts for the drain to show.
void friend_avatar_and_bind_attempts(ui::QorvatApp& app);

}  // namespace qorvat::shots
