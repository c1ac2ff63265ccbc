#pragma once
// What the dispatcher and its actions keep in the application: the id blocks,
// the two-tap arms of the panels, the Ready list's filter, the collapsing
// conversation header, the wheel's fling tracker, and the actions other parts
// of the program own (empty until those parts fill them).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/app/fleet/fleet_device_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/driver/two_tap_arm.hpp"
#include "vimra/host/app.hpp"
#include "qorvat/wave/wave_export.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::ui {

class QorvatApp;
struct ImageViewer;

// The contact panel's clear buttons: which one is armed.
enum class ClearArm : std::uint8_t { waves, history };

// Writes one kept recording into the job's folder on the calling thread and
// answers on the job's channel (the call engine's export_wave_recording).
using RecordingEncoder = std::function<void(wave::WaveExportJob job)>;
inline constexpr std::uint8_t kExportWav = 0;
inline constexpr std::uint8_t kExportQxd = 1;

// The export's answer: the path written, or why not.
using ExportResult = std::expected<std::string, std::string>;

// The log sender's answer: the bytes sent, or why not.
using LogSendResult = std::expected<std::uint64_t, std::string>;
// Seals the whole log with the device's keys and sends it with the note; blocks.
using LogSubmitter = std::function<LogSendResult(std::string note, std::shared_ptr<const zemk::DeviceSigner> keys,
                                                 std::array<std::uint8_t, 32> device_public)>;

// The release of a retired device's hardware: published at the service with
// this device's keys, the identity's proof and the device id; blocks. Nothing,
// or why it failed.
using DeviceReleaser = std::function<std::expected<void, std::string>(
    std::shared_ptr<const zemk::DeviceSigner> keys, std::array<std::uint8_t, 32> proof,
    std::array<std::uint8_t, 32> device)>;

// Actions of other parts of the program that presses start. Each is a seam:
// empty, the press does what it can without it.
struct DispatchSeams {
  // Wipes this device's identity and returns to a fresh Launch screen.
  std::function<void(QorvatApp&)> clean_device;
  // Finishes the add of the device the AddDevice screen shows as green.
  std::function<void(QorvatApp&)> finish_device_add;
  // Removes the contact from this device and the fleet.
  std::function<void(QorvatApp&, std::size_t contact)> boot_contact;
  // Offers the molecule to the contact; leaves it (whether it left), renames
  // it, flips its mute.
  std::function<void(QorvatApp&, std::size_t molecule, std::size_t contact)> offer_molecule;
  std::function<bool(QorvatApp&, std::size_t molecule)> leave_molecule;
  std::function<void(QorvatApp&, std::size_t molecule, std::string title)> rename_molecule;
  std::function<void(QorvatApp&, std::size_t molecule)> toggle_molecule_mute;
  // Stops a running playback of a kept call recording.
  std::function<void(QorvatApp&)> stop_recording_playback;
  // The playback of a kept recording from `position` (frames): whether the
  // audio output opened.
  std::function<bool(QorvatApp&, const std::array<std::uint8_t, 32>& recording, std::uint64_t position)>
      play_recording;
  // Opens the viewer or the reader for a row's file (the least viewer of the
  // screen's input unless the attachments' own is set).
  std::function<void(QorvatApp&, std::size_t contact, const conversation::RowFile&)> open_attachment_viewer;
  std::function<void(QorvatApp&, std::size_t contact, const conversation::RowFile&)> open_attachment_reader;
  // The image viewer's own work, which its input only calls: the presses its
  // buttons counted, the picture rendered again after an exposure change, the
  // view exported as JPEG, the source converted into a document and shown.
  struct ViewerOps {
    std::function<void(QorvatApp&, ImageViewer&)> poll_buttons;
    std::function<void(QorvatApp&, ImageViewer&)> rebuild_image;
    std::function<void(QorvatApp&, ImageViewer&)> export_jpeg;
    std::function<void(QorvatApp&, ImageViewer&)> convert_to_qxd;
  } viewer;
  // The bridge's Stop for the open contact; the molecule's join by a parked
  // offer; a wave to the contact.
  std::function<void(QorvatApp&, std::size_t contact)> bridge_stop_pressed;
  std::function<void(QorvatApp&, const groups::BondOffer&)> join_molecule;
  std::function<void(QorvatApp&, std::size_t contact)> dial_wave;
  // A dropped file: attached to the open conversation, or sent to the sibling
  // whose conversation is open; the bytes of an image picked as the avatar.
  std::function<void(QorvatApp&, const std::filesystem::path&)> attach_file_from_path;
  std::function<void(QorvatApp&, const std::filesystem::path&)> send_file_to_sibling;
  std::function<void(QorvatApp&, base::Bytes)> on_avatar_picked;
  // A press on the Conversation screen's blocks: whether one took it.
  std::function<bool(QorvatApp&, vimra::host::HitId, vimra::host::HostCtx&)> conversation_press;
  // A settings tab or a page slot; the page's own actions once it has them.
  std::function<void(QorvatApp&, std::size_t tab, vimra::host::HostCtx&)> settings_tab;
  std::array<std::function<void(QorvatApp&, std::size_t slot, vimra::host::HostCtx&)>, 15> settings_slots;
  // The Security page's revoke of this device and its sign-out by a departure request.
  std::function<void(QorvatApp&)> self_revoke_device;
  std::function<void(QorvatApp&)> request_sign_out;
  // The Fleet page's row actions on a sibling device: its command
  // conversation, and the countersigned departure it asked for (mode flags).
  std::function<void(QorvatApp&, const std::array<std::uint8_t, 32>& device)> open_bridge_conversation;
  std::function<void(QorvatApp&, const std::array<std::uint8_t, 32>& device, std::uint8_t mode)>
      handle_departure_request;
  // Publishes a retired device's release (the service's unless a test sets another).
  DeviceReleaser build_device_release_frame;
};

struct DispatchFields {
  HitBlocks blocks;
  // The contact panel's arms and picker, the molecule panel's arm.
  BoolArm boot_armed;
  TwoTapArm<ClearArm> clear_armed;
  bool bind_picker_open = false;
  BoolArm leave_armed;
  // The Ready list's filter: 0 All, 1 Friends, 2 Atoms, 3 Molecules.
  std::uint8_t list_filter = 0;
  // The collapsing conversation header: how far it may come back, and the hide
  // amount the last repaint showed.
  float header_reveal = std::numeric_limits<float>::max();
  float header_hide_applied = 0;
  // The wheel's fling: the sum of the magnitudes fed while the button is held.
  std::int32_t wheel_magnitude = 0;
  DispatchSeams dispatch_seams;
  // The kept recording playing now, by its content hash.
  std::optional<std::array<std::uint8_t, 32>> playing_recording;
  // The bytes of a file dropped as the avatar, read on a worker.
  std::optional<base::Receiver<std::expected<base::Bytes, std::string>>> avatar_drop_rx;
  // The recording export: its answer, the encoder the call engine fills, and
  // where exports go (the user's download folder unless a test sets another).
  std::optional<base::Receiver<ExportResult>> export_rx;
  RecordingEncoder export_wave_recording;
  std::function<std::filesystem::path()> download_folder;
  // The log sender: its channel (made on first use and kept), whether a send
  // runs, the log size last sent, and where the log goes (the service unless a
  // test sets another).
  std::optional<base::Receiver<LogSendResult>> log_sender;
  std::shared_ptr<base::Sender<LogSendResult>> log_sender_tx;
  std::function<std::uint64_t()> log_size_of;  // the log file's size unless a test sets another
  bool log_send_in_flight = false;
  std::optional<std::uint64_t> last_log_sent_size;
  LogSubmitter submit_log;
  // A quit asked for by Kill or the "x" chord: the close path runs, then (for
  // the chord) this device's files go, then the host ends the process.
  bool wipe_after_close = false;
};

}  // namespace qorvat::ui
