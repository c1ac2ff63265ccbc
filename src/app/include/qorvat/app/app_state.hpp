#pragma once
// The application's own state, owned by the UI thread: what the flows read and
// write (contacts, conversations, chains, groups, fleet, network, jobs and the
// persist writers), without a widget, a render cache or input state. The
// object the GUI host drives (QorvatApp) holds it beside the screens' state.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/durable_writes.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/persist/chains_writer.hpp"
#include "qorvat/app/persist/conv_state_writer.hpp"
#include "qorvat/app/persist/message_writer.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/traverse/status_poller.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/storage/vault_status.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "base/event_wake.hpp"
#include "qorvat/app/conversations/conversation_upkeep.hpp"
#include "qorvat/app/lifecycle/device_keys.hpp"
#include "qorvat/app/devices/device_add_state.hpp"
#include "qorvat/app/fleet/fleet_device_state.hpp"
#include "qorvat/app/state/draft_fields.hpp"
#include "qorvat/app/eras/era_state.hpp"
#include "qorvat/app/state/group_state.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/app/launch/launch_state.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/state/network_state.hpp"
#include "qorvat/app/fleet/pairing_signals.hpp"
#include "qorvat/app/peers/add_friend_state.hpp"
#include "qorvat/app/peers/phonebook_state.hpp"
#include "qorvat/app/protocol/fleet_fold_state.hpp"
#include "qorvat/app/protocol/protocol_state.hpp"
#include "qorvat/app/lifecycle/restart.hpp"
#include "qorvat/app/state/session_state.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/app/state/settings_state.hpp"
#include "qorvat/app/state/shown_state.hpp"
#include "qorvat/app/attachments/attach_state.hpp"
#include "qorvat/app/avatars/avatar_exchange.hpp"
#include "qorvat/app/network_events/blind_deposits.hpp"
#include "qorvat/app/attachments/blob_fetch_state.hpp"
#include "qorvat/app/calls/call_path_fields.hpp"
#include "qorvat/app/network_events/closing_duties.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"
#include "qorvat/app/network_events/early_duties.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/network_events/presence_state.hpp"
#include "qorvat/app/chain_sync/checkpoint_step.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "qorvat/app/fleet/fleet_sync_state.hpp"
#include "qorvat/app/state/tick_fields.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/app/state/window_state.hpp"

namespace qorvat::app {

// A generator for timer jitter, seeded once from the system's random source.
std::function<std::uint64_t()> jitter_generator();

// What the program built at its start: vault handles, keys and the clock.
using ServicesHandle = std::shared_ptr<services::Services>;

struct AppState : TickFields,
                  ShownFields,
                  DraftFields,
                  ConversationUpkeepFields,
                  SessionFields,
                  SettingsFields,
                  NetworkFields,
                  StatusDrainFields,
                  CallPathFields,
                  PresenceFields,
                  InboundFields,
                  GroupFields,
                  WindowFields,
                  UpdateFields,
                  RestartFields,
                  CalibrationFields,
                  IdeaFields,
                  PairingFields,
                  ProtocolFields,
                  FleetFoldFields,
                  sync::FleetRefreshFields,
                  PostFields,
                  sync::FleetSyncFields,
                  era::EraFields,
                  sync::CheckpointFields,
                  devices::DeviceAddFields,
                  peers::PhonebookFields,
                  peers::AddFriendFields,
                  BlindFields,
                  AvatarDrainFields,
                  ClosingDutyFields,
                  AvatarExchangeFields,
                  NetworkDutyFields,
                  LaunchFields,
                  AttachDrainFields,
                  BlobFetchFields,
                  FleetDeviceFields {
  // `redraw` is the flag the window's host reads: a flow that changes what
  // the screen shows sets it.
  AppState(ServicesHandle shared, qorvat::app::JobWorker seal, qorvat::app::JobWorker braid, bool& redraw);
  // Defined with the constructor: ending every field's containers, channels
  // and workers is code enough that each file ending a state should not get a
  // copy of its own.
  ~AppState();

  const ServicesHandle services;
  bool& needs_redraw;
  // Posts an event code to the UI thread's loop from any thread, true when it
  // reached the loop; set with the loop's proxy before the host calls init(),
  // empty without a loop.
  std::function<bool(std::uint32_t)> loop_post;
  // The same post as jobs and background threads hold it; none without a loop.
  base::EventWake event_wake;
  // Read by the close hook; the application may change it while it runs.
  bool resident = false;
  bool unattended_reboot = false;
  // The UI thread's 64-bit random draws, for timer jitter.
  std::function<std::uint64_t()> ui_random = jitter_generator();
  // The clock every interval of the UI thread is measured with.
  base::Clock& clock() const { return services->clock(); }

  qorvat::app::JobWorker seal_worker;   // "qorvat-seal"
  qorvat::app::JobWorker braid_worker;  // "qorvat-braid"
  // The detached workers still running; the quit path abandons them.
  std::shared_ptr<qorvat::app::DetachedWorkers> detached_workers = std::make_shared<qorvat::app::DetachedWorkers>();
  // Durable writes posted and not yet finished; the quit path waits for none.
  std::shared_ptr<base::DurableWrites> durable_writes = std::make_shared<base::DurableWrites>();
  // The message persist writer, started by the first post of rows.
  qorvat::app::MessageWriterSlot message_writer;
  // The "conv_state" writer, started by the first state write.
  qorvat::app::ConvStateWriterSlot conv_state_writer;
  // The chains persist writer, started by the first chains posted; and the
  // highest change counter of each friendship's chains known to be on disk
  // (frames sent under a lane position above it could be forgotten by a crash).
  qorvat::app::ChainsWriterSlot chains_writer;
  std::map<types::Id32, std::uint64_t> chains_durable;
  // Friendships with an encryption job on the braid worker: one at a time each.
  std::set<types::Id32> braid_in_flight;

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

  // Our own avatar, once its stored copy was opened.
  std::optional<avatar::Avatar> self_avatar;

  // Where init's device keys come from (the machine and this install).
  DeviceKeyInputs device_key_inputs;
};

}  // namespace qorvat::app
