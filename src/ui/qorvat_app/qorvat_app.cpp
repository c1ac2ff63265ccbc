#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/vault_status_action.hpp"

namespace qorvat::ui {

QorvatApp::QorvatApp(StartupFlags flags, JobWorker seal, JobWorker braid)
    : resident(flags.resident),
      launched_background(flags.launched_background),
      unattended_reboot(flags.unattended_reboot),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)) {}

vimra::WindowAttributes QorvatApp::window_attributes() const {
  vimra::WindowAttributes a;
  a.title = "Qorvat";
  a.visible = !launched_background;
  return a;
}

// Nothing is started yet at init: the window opens on an empty frame.
void QorvatApp::init() {}

bool QorvatApp::tick() { return poll_vault_status(*this); }

QorvatApp::CloseAction QorvatApp::close_requested(bool explicit_quit) {
  return resident && !explicit_quit ? CloseAction::hide : CloseAction::quit;
}

void QorvatApp::visibility_changed(bool visible) { platform::window_visible = visible; }

void QorvatApp::focus_changed(bool focused) { platform::window_focused = focused; }

void QorvatApp::render(std::span<std::uint32_t>, vimra::WindowSize) {}

void friendship_progress_rows(QorvatApp& app) {
  storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
}

}  // namespace qorvat::ui
