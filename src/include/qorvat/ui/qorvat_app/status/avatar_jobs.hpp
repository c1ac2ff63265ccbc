#pragma once
// The program's avatar work off the UI thread, each job on a thread of its own
// against the discovery service and the vault: the start-up sync, a friend's
// avatar fetched, our own recovered from the wall, the name republish, the pin
// rotation's re-upload and the picked picture's worker. What a job finds comes
// back as an avatar report (or the picker's display pixels) with wake-up 4.

namespace qorvat::ui {

class QorvatApp;

// Fills every empty avatar seam of the app with the program's job.
void fill_avatar_jobs(QorvatApp& app);

}  // namespace qorvat::ui
