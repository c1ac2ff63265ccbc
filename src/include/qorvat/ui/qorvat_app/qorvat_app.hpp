#pragma once
// The application state, owned by the UI thread and driven by the GUI host.

#include <memory>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/storage/vault_status.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/job_worker.hpp"
#include "vimra/host.hpp"

namespace qorvat::ui {

struct StartupFlags {
  bool resident = false;            // closing the window hides it
  bool launched_background = false;  // the window starts hidden
  bool unattended_reboot = false;    // the device flag of that name
};

class QorvatApp final : public vimra::Application {
 public:
  QorvatApp(StartupFlags flags, JobWorker seal_worker, JobWorker braid_worker);

  // Read by the close hook; the application may change it while it runs.
  bool resident;
  bool launched_background;
  bool unattended_reboot;
  bool tray_notice_logged = false;
  // Set by the event-loop glue before the host calls init().
  std::shared_ptr<vimra::EventLoopProxy> event_proxy;
  JobWorker seal_worker;   // "qorvat-seal"
  JobWorker braid_worker;  // "qorvat-braid"

  // What our party id comes from: the fleet party id and the identity seed.
  types::IdentityValues identity;
  // The chains of every friendship and group, and the conversations shown.
  types::FriendshipList friendships;
  std::vector<conversation::Conversation> conversations;
  // Created empty with the application; the network thread gets a handle.
  storage::FriendshipProgressHandle friendship_progress = std::make_shared<storage::FriendshipProgressSlot>();
  // The vault's usage figures, and the receiver of a status job still running.
  std::optional<storage::VaultStatus> vault_status;
  std::optional<base::Receiver<storage::VaultStatus>> vault_status_rx;

  vimra::WindowAttributes window_attributes() const override;
  bool has_event_proxy() const override { return event_proxy != nullptr; }
  void init() override;
  bool tick() override;
  CloseAction close_requested(bool explicit_quit) override;
  void visibility_changed(bool visible) override;
  void focus_changed(bool focused) override;
  void render(std::span<std::uint32_t> pixels, vimra::WindowSize size) override;
};

// Rebuilds the friendship progress list from the friendships and conversations.
void friendship_progress_rows(QorvatApp& app);

}  // namespace qorvat::ui
