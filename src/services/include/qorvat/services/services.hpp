#pragma once
// What the program builds once at its start and hands to what needs it: the
// device vault handle, the vault of the signed-in identity, the device's signing
// keys, the fleet key, the blob-naming key, the profile slots, the device tables
// of the network thread, the Wi-Fi Direct state, the attention ball flag and the
// clock. None of it is process-wide, so two values (two devices in one test)
// never see each other.
// Every member may be used from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include <atomic>

#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/network/status/outgoing_datagrams.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/status/relay_pipe.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/network/wire/pairing_slots.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/calibration_results.hpp"
#include "qorvat/wave/last_wave.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/mod.hpp"
#include "service_client/service_clients.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_key_jobs.hpp"

namespace qorvat::services {

using IdentityTag = std::array<std::uint8_t, 32>;
// Finds or opens the device vault; null when it cannot be had.
using VaultOpener = std::function<std::shared_ptr<yelb::DeviceVault>()>;

// What the network thread reads about the devices of our contacts and siblings;
// the application rewrites each whole: every contact device but ours, the keys
// that seal pong tails per device, and our sibling devices.
struct DeviceTables {
  std::shared_ptr<network::status::ContactKeys> known_devices = std::make_shared<network::status::ContactKeys>();
  std::shared_ptr<network::status::KeyedMap> pong_seal_keys = std::make_shared<network::status::KeyedMap>();
  std::shared_ptr<network::status::DeviceList> siblings = std::make_shared<network::status::DeviceList>();
};

// What else the network thread reads that other parts of the program fill: the
// group rosters that admit a member's chat frame (groups), this identity's sync
// rows, fleet tip and locked-out devices that our pongs' sealed tail tells (the
// drain and the pump), the call's media slots with the live-call flag (calls),
// and this device's key as its own LAN beacons carry it (set with the keys).
struct NetworkTables {
  std::shared_ptr<network::status::GroupRosterRegistry> rosters =
      std::make_shared<network::status::GroupRosterRegistry>();
  std::shared_ptr<network::status::SyncRowTable> sync_rows = std::make_shared<network::status::SyncRowTable>();
  std::shared_ptr<std::atomic<std::int64_t>> fleet_tip = std::make_shared<std::atomic<std::int64_t>>(0);
  std::shared_ptr<network::status::LockedOutList> locked_out = std::make_shared<network::status::LockedOutList>();
  std::shared_ptr<wave::MediaSlots> media = std::make_shared<wave::MediaSlots>();
  std::shared_ptr<network::status::OwnKeySlot> lan_identity = std::make_shared<network::status::OwnKeySlot>();
};

class Services {
 public:
  // The program's value: the device vault is opened by `open` on first use.
  explicit Services(VaultOpener open, base::Clock& clock = base::system_clock());
  // A value whose device vault is `vault` (null: none); nothing is ever opened.
  explicit Services(std::shared_ptr<yelb::DeviceVault> vault, base::Clock& clock = base::system_clock());
  explicit Services(std::nullptr_t, base::Clock& clock = base::system_clock())
      : Services(std::shared_ptr<yelb::DeviceVault>(), clock) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The device vault, opened on first use; null when it cannot be had (a later
  // call tries again).
  std::shared_ptr<yelb::DeviceVault> device_vault();
  // Drops this value's reference; the next device_vault() opens again.
  void release_device_vault();

  // The vault cached for an identity, handed out only while that identity is
  // the one signed in; null otherwise.
  std::shared_ptr<yelb::DeviceVault> store_for_identity() const;
  // Caches `vault` as the handle of `identity` (null forgets it).
  void cache_store_for_identity(std::shared_ptr<yelb::DeviceVault> vault, const IdentityTag& identity);
  // The identity that is signed in; none after a lock or before attestation.
  void set_current_identity(std::optional<IdentityTag> identity);

  // The device's signing keys, set once: a second call changes nothing and
  // returns false. The key our LAN beacons carry follows them.
  bool install_device_keys(zemk::DeviceSigner signer);
  // The installed keys (they live as long as this value), or null before.
  const zemk::DeviceSigner* device_keys() const;
  // The same keys as a shared handle, for the threads that keep them.
  std::shared_ptr<const zemk::DeviceSigner> device_keys_handle() const;

  // The blob-naming key of the signed-in identity, once it has been derived.
  std::optional<base::Secret<32>> blob_key() const;
  // Derives the blob-naming key from the identity's blob-name `secret` with the
  // device vault, unless it is already set; nothing without a device vault.
  void ensure_blob_key(std::span<const std::uint8_t, 32> secret);
  // Replaces the blob-naming key (binding an identity sets it; the last writer wins).
  void set_blob_key(const base::Secret<32>& key);

  // The fleet key the rest of the program reads.
  zemk::FleetKeyHolder& fleet_key() const { return *fleet_key_; }
  const std::shared_ptr<zemk::FleetKeyHolder>& fleet_key_holder() const { return fleet_key_; }
  // Set while a fleet key job publishes; the jobs share it so one publishes at a time.
  const zemk::InFlightFlag& fleet_key_in_flight() const { return fleet_key_in_flight_; }

  // The Wi-Fi Direct state (open house, group, status, events).
  network::WfdState& wfd() const { return *wfd_; }

  // The beacon and NFC state of pairing a device.
  network::wire::PairingSlots& pairing() const { return *pairing_; }

  // The audio bridge between the call engine, the UI thread and the audio
  // device side; shared with the device side's threads.
  wave::AudioBridge& audio_bridge() const { return *audio_bridge_; }
  const std::shared_ptr<wave::AudioBridge>& audio_bridge_handle() const { return audio_bridge_; }
  // The bridge's route and volume reports the device side left for the settings.
  wave::AudioPendingSlots& audio_pending() const { return audio_bridge_->reports(); }
  // The calibration measurements the call engine finished, for the settings.
  wave::CalibrationResults& calibration_results() const { return *calibration_results_; }
  // The summary of the last wave this process ended.
  wave::LastWave& last_wave() const { return *last_wave_; }
  // The bridge's route facts (output and input texts, kind and gain), kept by the device side.
  wave::AudioRoute& audio_route() const { return audio_bridge_->route(); }
  // The voice measurement "measure now" starts, and its last result.
  wave::VoiceMeasure& voice_measure() const { return *voice_measure_; }
  // What the call engine leaves for the call screen (level rings, pictures,
  // calibration, tiers, silent microphone, playback, the field's paint totals).
  wave::CallScreenSlots& call_screen() const { return *call_screen_; }

  // Datagrams other threads send from the peer port.
  const std::shared_ptr<network::status::OutgoingDatagramSlot>& outgoing_datagrams() const { return outgoing_; }
  // The call engine's way to that queue (send_wave_datagram).
  wave::DatagramSend wave_datagram_send() const {
    return [slot = outgoing_](base::Bytes bytes, const wave::SocketAddr& to) {
      return slot->send(std::move(bytes), to);
    };
  }
  // The profile name and avatar pin our pongs tell (the settings publish them).
  const std::shared_ptr<network::status::ProfileSlots>& profile_slots() const { return profile_; }
  const DeviceTables& device_tables() const { return device_tables_; }
  const NetworkTables& network_tables() const { return network_tables_; }
  // Whether the relay pipe to the service is up (kept by the network thread).
  const std::shared_ptr<std::atomic<bool>>& relay_pipe_live() const { return relay_pipe_live_; }
  // Raised when the service answers again: the relay pipe tries at once.
  const std::shared_ptr<network::status::RelayPipeRetry>& relay_pipe_retry() const { return relay_pipe_retry_; }
  // The devices the relay refuses to carry frames to.
  const std::shared_ptr<network::zemk::LockedOutDevices>& locked_out_devices() const { return locked_out_; }
  // The discovery service's clients; null until the program sets them (without
  // them the network thread has no relay).
  std::shared_ptr<service_client::ServiceClients> service_clients() const;
  void set_service_clients(std::shared_ptr<service_client::ServiceClients> clients);

  base::Clock& clock() const { return clock_; }

  // Whether durable writes fail: a durable writer (chains, conversation state,
  // messages) raises the flag when a write fails and clears it when a later
  // write succeeds; clearing tells whether it was up.
  void raise_persist_failing() noexcept { persist_failing_.store(true); }
  bool clear_persist_failing() noexcept { return persist_failing_.exchange(false); }
  bool persist_failing() const noexcept { return persist_failing_.load(); }

  // Whether this device holds our fleet's attention ball (the device the user
  // last turned to): true until a sibling takes it. The ball's keeper sets it
  // on the UI thread; the alert steps read it from any thread.
  bool holds_ball() const noexcept { return holds_ball_.load(); }
  void set_holds_ball(bool held) noexcept { holds_ball_.store(held); }

 private:
  base::Clock& clock_;
  const std::shared_ptr<zemk::FleetKeyHolder> fleet_key_ = std::make_shared<zemk::FleetKeyHolder>();
  const zemk::InFlightFlag fleet_key_in_flight_ = zemk::make_in_flight_flag();
  const std::unique_ptr<network::WfdState> wfd_ = std::make_unique<network::WfdState>();
  const std::unique_ptr<network::wire::PairingSlots> pairing_ = std::make_unique<network::wire::PairingSlots>();
  const std::shared_ptr<wave::AudioBridge> audio_bridge_ = std::make_shared<wave::AudioBridge>();
  const std::unique_ptr<wave::CalibrationResults> calibration_results_ = std::make_unique<wave::CalibrationResults>();
  const std::unique_ptr<wave::LastWave> last_wave_ = std::make_unique<wave::LastWave>();
  const std::unique_ptr<wave::VoiceMeasure> voice_measure_ = std::make_unique<wave::VoiceMeasure>();
  const std::unique_ptr<wave::CallScreenSlots> call_screen_ = std::make_unique<wave::CallScreenSlots>();
  const std::shared_ptr<network::status::OutgoingDatagramSlot> outgoing_ =
      std::make_shared<network::status::OutgoingDatagramSlot>();
  const std::shared_ptr<network::status::ProfileSlots> profile_ = std::make_shared<network::status::ProfileSlots>();
  const DeviceTables device_tables_;
  const NetworkTables network_tables_;
  const std::shared_ptr<std::atomic<bool>> relay_pipe_live_ = std::make_shared<std::atomic<bool>>(false);
  const std::shared_ptr<network::status::RelayPipeRetry> relay_pipe_retry_ =
      std::make_shared<network::status::RelayPipeRetry>();
  const std::shared_ptr<network::zemk::LockedOutDevices> locked_out_ =
      std::make_shared<network::zemk::LockedOutDevices>();
  std::atomic<bool> persist_failing_{false};
  std::atomic<bool> holds_ball_{true};
  mutable std::mutex clients_mu_;
  std::shared_ptr<service_client::ServiceClients> clients_;

  mutable std::mutex vault_mu_;
  VaultOpener open_;  // empty: the vault was given, nothing is opened
  std::shared_ptr<yelb::DeviceVault> vault_;

  mutable std::mutex identity_mu_;
  std::shared_ptr<yelb::DeviceVault> identity_vault_;
  IdentityTag identity_owner_{};
  std::optional<IdentityTag> current_identity_;

  mutable std::mutex keys_mu_;
  std::shared_ptr<const zemk::DeviceSigner> device_keys_;
  std::optional<base::Secret<32>> blob_key_;
};

}  // namespace qorvat::services
