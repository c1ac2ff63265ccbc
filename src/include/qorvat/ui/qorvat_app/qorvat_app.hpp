#pragma once
// The application state, owned by the UI thread and driven by the GUI host
// through its hooks.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/traverse/status_poller.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/storage/vault_status.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/orb/orb.hpp"
#include "qorvat/ui/qorvat_app/app_widgets.hpp"
#include "qorvat/ui/qorvat_app/ideas/ideas.hpp"
#include "qorvat/ui/qorvat_app/settings/calibration.hpp"
#include "qorvat/ui/qorvat_app/settings/page_state.hpp"
#include "qorvat/ui/qorvat_app/chrome_notices.hpp"
#include "qorvat/ui/qorvat_app/conversation_upkeep.hpp"
#include "qorvat/ui/qorvat_app/device_keys.hpp"
#include "qorvat/ui/qorvat_app/devices/device_add_state.hpp"
#include "qorvat/ui/qorvat_app/drafts.hpp"
#include "qorvat/ui/qorvat_app/era/era_state.hpp"
#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "qorvat/ui/qorvat_app/frame_state.hpp"
#include "qorvat/ui/qorvat_app/input/input_state.hpp"
#include "qorvat/ui/qorvat_app/group_state.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/app/jobs/durable_writes.hpp"
#include "qorvat/ui/qorvat_app/messaging/chains_writer.hpp"
#include "qorvat/ui/qorvat_app/messaging/conv_state_writer.hpp"
#include "qorvat/ui/qorvat_app/messaging/inbound_frame.hpp"
#include "qorvat/ui/qorvat_app/messaging/message_writer.hpp"
#include "qorvat/ui/qorvat_app/messaging/post_message.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/ui/qorvat_app/launch/launch_state.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"
#include "qorvat/ui/qorvat_app/network_state.hpp"
#include "qorvat/ui/qorvat_app/pairing_signals.hpp"
#include "qorvat/ui/qorvat_app/render/render_state.hpp"
#include "qorvat/ui/qorvat_app/peers/add_friend_state.hpp"
#include "qorvat/ui/qorvat_app/peers/phonebook_state.hpp"
#include "qorvat/ui/qorvat_app/protocol/fleet_fold_state.hpp"
#include "qorvat/ui/qorvat_app/protocol/protocol_state.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"
#include "qorvat/ui/qorvat_app/restart.hpp"
#include "qorvat/ui/qorvat_app/session_state.hpp"
#include "qorvat/ui/qorvat_app/settings_state.hpp"
#include "qorvat/ui/qorvat_app/status/attach_state.hpp"
#include "qorvat/ui/qorvat_app/status/avatar_exchange.hpp"
#include "qorvat/ui/qorvat_app/status/blind_deposits.hpp"
#include "qorvat/ui/qorvat_app/status/closing_duties.hpp"
#include "qorvat/ui/qorvat_app/status/early_duties.hpp"
#include "qorvat/ui/qorvat_app/status/call_path_fields.hpp"
#include "qorvat/ui/qorvat_app/status/drain_steps.hpp"
#include "qorvat/ui/qorvat_app/status/network_duties.hpp"
#include "qorvat/ui/qorvat_app/status/presence_state.hpp"
#include "qorvat/ui/qorvat_app/sync/checkpoint_step.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_sync_state.hpp"
#include "qorvat/ui/qorvat_app/tick_state.hpp"
#include "qorvat/ui/qorvat_app/update_state.hpp"
#include "qorvat/ui/qorvat_app/window_state.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

// What the program built at its start: vault handles, keys and the clock.
using ServicesHandle = std::shared_ptr<services::Services>;

struct StartupFlags {
  bool resident = false;            // closing the window hides it
  bool launched_background = false;  // the window starts hidden
  bool unattended_reboot = false;    // the device flag of that name
};

// Where init takes the orb picture from: the program's own document unless a
// test hands another.
using OrbSource = std::function<std::expected<app::OrbImage, app::VisualDecodeError>()>;

// A generator for timer jitter, seeded once from the system's random source.
std::function<std::uint64_t()> jitter_generator();

class QorvatApp final : public vimra::host::Application,
                        public AppWidgets,
                        public TickFields,
                        public ScreenFields,
                        public MotionFields,
                        public DraftFields,
                        public ConversationUpkeepFields,
                        public SessionFields,
                        public SettingsFields,
                        public NetworkFields,
                        public StatusDrainFields,
                        public CallPathFields,
                        public PresenceFields,
                        public InboundFields,
                        public GroupFields,
                        public WindowFields,
                        public LiveLabelFields,
                        public UpdateFields,
                        public RestartFields,
                        public CalibrationFields,
                        public SettingsPageFields,
                        public IdeaFields,
                        public ChromeNoticeFields,
                        public LogViewerFields,
                        public ScreenResultFields,
                        public PairingFields,
                        public ProtocolFields,
                        public FleetFoldFields,
                        public sync::FleetRefreshFields,
                        public PostFields,
                        public FrameFields,
                        public LaunchFields,
                        public InputFields,
                        public DispatchFields,
                        public RenderFields,
                        public sync::FleetSyncFields,
                        public era::EraFields,
                        public sync::CheckpointFields,
                        public devices::DeviceAddFields,
                        public peers::PhonebookFields,
                        public peers::AddFriendFields,
                        public BlindFields,
                        public AvatarDrainFields,
                        public ClosingDutyFields,
                        public AvatarExchangeFields,
                        public AttachDrainFields,
                        public NetworkDutyFields {
 public:
  QorvatApp(ServicesHandle shared, StartupFlags flags, qorvat::app::JobWorker seal_worker, qorvat::app::JobWorker braid_worker);

  const ServicesHandle services;

  // Read by the close hook; the application may change it while it runs.
  bool resident;
  bool unattended_reboot;
  bool tray_notice_logged = false;
  // Set by the event-loop glue before the host calls init().
  std::shared_ptr<vimra::EventLoopProxy> event_proxy;
  qorvat::app::JobWorker seal_worker;   // "qorvat-seal"
  qorvat::app::JobWorker braid_worker;  // "qorvat-braid"
  // The detached workers still running; the quit path abandons them.
  std::shared_ptr<qorvat::app::DetachedWorkers> detached_workers = std::make_shared<qorvat::app::DetachedWorkers>();
  // Durable writes posted and not yet finished; the quit path waits for none.
  std::shared_ptr<qorvat::app::DurableWrites> durable_writes = std::make_shared<qorvat::app::DurableWrites>();
  // The message persist writer, started by the first post of rows.
  MessageWriterSlot message_writer;
  // The "conv_state" writer, started by the first state write.
  ConvStateWriterSlot conv_state_writer;
  // The chains persist writer, started by the first chains posted; and the
  // highest change counter of each friendship's chains known to be on disk
  // (frames sent under a lane position above it could be forgotten by a crash).
  ChainsWriterSlot chains_writer;
  std::map<types::Id32, std::uint64_t> chains_durable;
  // Friendships with an encryption job on the braid worker: one at a time each.
  std::set<types::Id32> braid_in_flight;
  // Shift at the latest window event: a close with it held quits.
  bool shift_held = false;
  // Shift+Escape: the close that follows quits instead of hiding the window.
  bool quit_requested = false;
  // What asked for the quit, for the exit line; empty for Shift with the close or Escape.
  std::string_view quit_cause;

  // What our party id comes from: the fleet party id and the identity seed.
  types::IdentityValues identity;
  // The chains of every friendship and group, and the conversations shown.
  types::FriendshipList friendships;
  std::vector<conversation::Conversation> conversations;
  // Created empty with the application; the network thread gets a handle.
  storage::FriendshipProgressHandle friendship_progress = std::make_shared<storage::FriendshipProgressSlot>();
  // The connectivity poller (started at init) and its flags; `online` is the
  // last flag it sent. `status_client` builds the poller's HTTP client: the
  // shipped service's unless set before init.
  service_client::TransportMaker status_client;
  std::optional<network::traverse::StatusPoller> status_poller;
  std::optional<base::Receiver<bool>> connectivity_rx;
  bool online = false;
  // The vault's usage figures, and the receiver of a status job still running.
  std::optional<storage::VaultStatus> vault_status;
  std::optional<base::Receiver<storage::VaultStatus>> vault_status_rx;
  // The hit-mask view of the debug chord: the render paints every pixel in
  // the colour of its hit id (canvas form, one per id).
  bool hitmask_view = false;
  std::vector<std::uint32_t> hitmask_colours;
  // Our own avatar, once its stored copy was opened.
  std::optional<avatar::Avatar> self_avatar;
  // The decoded orb, kept to restore the chrome's backdrop from.
  std::optional<app::OrbImage> orb_image;
  OrbSource orb_source;
  // Where init's device keys come from (the machine and this install).
  DeviceKeyInputs device_key_inputs;
  // The UI thread's 64-bit random draws, for timer jitter (jitter_generator by default).
  std::function<std::uint64_t()> ui_random;

  // The clock every interval of the UI thread is measured with.
  base::Clock& clock() const { return services->clock(); }
  // Moves the keyboard focus to `id` (none: no focus): every widget's focused
  // flag follows, a profile row left behind is committed, the caret blink
  // restarts. Re-focusing the focused widget, or clearing an absent focus,
  // changes nothing and answers whether `id` takes typed text; every other
  // call answers true.
  bool set_focus(std::optional<vimra::host::HitId> id);
  // Hands every widget the application holds to `visitor`.
  void visit_widgets(vimra::host::WidgetVisitor& visitor);

  // Loads the identity's local state from the opened vault (or reports that it
  // did not open) and shows the Ready screen; then hands the session roots to
  // the query worker. Runs on the UI thread, once per vault opening.
  void resume(const SessionRoots& roots, VaultOpenResult opened, base::Clock::Monotonic load_start);

  void init(vimra::host::HostCtx& ctx) override;
  bool tick(vimra::host::HostCtx& ctx) override;
  std::optional<base::Clock::Monotonic> next_wake() override;
  vimra::host::HostRequest dispatch_action(vimra::host::HitId id, vimra::host::Modifiers modifiers,
                                           vimra::host::HostCtx& ctx) override;
  std::optional<vimra::host::ChromeEvent> convert_window_event(const vimra::WindowEvent& event,
                                                               const vimra::host::HostCtx& ctx) override;
  vimra::host::HostRequest on_chrome_event(const vimra::host::ChromeEvent& event,
                                           vimra::host::HostCtx& ctx) override;
  bool on_close() override;
  void on_terminate() override;
  void on_window_geometry(std::int32_t x, std::int32_t y, std::uint32_t width,
                          std::uint32_t height) override;
  void on_focus(bool focused) override;
  void on_viewport_changed(vimra::host::HostCtx& ctx) override;
  void rescale_for_zoom(vimra::host::HostCtx& ctx, float ratio, float anchor_x, float anchor_y) override;
  vimra::host::CursorCode cursor_at(vimra::host::HostCtx& ctx, float x, float y) override;
  void render(std::span<std::uint32_t> pixels, vimra::host::HostCtx& ctx) override;
  void on_surfaced() override;
  vimra::paint::PixelRect frame_damage(std::uint32_t width, std::uint32_t height) override;
  void highlight_tables(std::uint32_t width, std::uint32_t height, vimra::host::HighlightTables& tables) override;

 private:
  // The way out every quit takes: the poller is told to stop, the job workers
  // finish what they hold, then the log is flushed.
  void close_path();
};

// Takes the connectivity poller's flags; whether the online state changed.
bool poll_connectivity(QorvatApp& app);

// Rebuilds the friendship progress list from the friendships and conversations.
void friendship_progress_rows(QorvatApp& app);

}  // namespace qorvat::ui
