#pragma once
// What the application knows of what the user looks at: the screen shown, the
// conversation open, the Ready screen's second line and whether an add-friend
// search runs. Flows read and set these; the screens draw them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "qorvat/app/state/screen.hpp"

namespace qorvat::app {

// A transient line in a colour of its own.
struct ColouredLine {
  std::string text;
  std::uint32_t colour = 0;
};

// A text field of the screens that flows speak of, and what a flow asks of it:
// emptied, or focused with its whole text selected.
enum class TextField : std::uint8_t { handle, friend_search };
enum class FieldAsk : std::uint8_t { empty, select };

// What a flow tells the screens beyond the redraw flag. The object the host
// drives fills these; an empty one tells nothing.
struct ScreenSignals {
  // The settings were applied: the controls that show them follow, and the
  // window takes its one-shot zoom and geometry.
  std::function<void()> settings_applied;
  // What an attachment row shows changed: the rows are laid out again.
  std::function<void()> attachment_rows_changed;
  // A group this device founded is made, at this index of the molecules: the
  // name field empties and its conversation opens.
  std::function<void(std::size_t molecule)> group_founded;
  // The compose box is copied into the open conversation's draft; whether the
  // drafts changed.
  std::function<bool()> stash_open_draft;
  // Our own picture, or the picture of the contact with this id, changed:
  // what the screens drew of it is drawn again.
  std::function<void()> own_avatar_changed;
  std::function<void(const std::array<std::uint8_t, 32>& contact)> contact_avatar_changed;
  // The Launch screen was shown for the handle to be typed: its field takes the focus.
  std::function<void()> launch_handle_wanted;
  // A flow asks this of one of the fields.
  std::function<void(TextField, FieldAsk)> text_field;
  // No field keeps the keyboard focus.
  std::function<void()> focus_dropped;
  // The attest button reads "Confirm" for a free handle probed, else "Attest".
  std::function<void(bool confirm)> attest_label;
  // The unattended-reboot switch shows this state.
  std::function<void(bool on)> unattended_shown;
  // The open conversation closes: the screens keep its draft and empty the
  // compose box.
  std::function<void()> conversation_closed;
  // The retired devices are fetched again: the Fleet page's pending
  // confirmations are dropped.
  std::function<void()> retired_rows_refetched;
  // The add-device attempt ended: the words typed and copied are forgotten
  // and no field keeps the focus.
  std::function<void()> device_add_ended;
  // A sibling approved our departure with a wipe: this device is wiped and
  // starts again at a fresh Launch screen.
  std::function<void()> wipe_wanted;
};

// Calls `signal` with `given` when the screens set it.
template <typename... Args, typename... Given>
void tell_screens(const std::function<void(Args...)>& signal, Given&&... given) {
  if (signal) signal(std::forward<Given>(given)...);
}

struct ShownFields {
  Screen screen;
  // The Ready screen's second line under the avatar; a press or a key clears it.
  std::optional<ColouredLine> header_status;
  // An add-friend search is running.
  bool add_friend_busy = false;
  // The conversation shown, by its contact's key.
  std::optional<std::array<std::uint8_t, 32>> open_conversation;
  // Where the open conversation's contact was last found; checked before any search.
  std::size_t open_contact_hint = 0;
  // "storage degraded" is shown while set; the attestation may set it too.
  bool storage_degraded = false;
  // The storage step raised `storage_degraded` and alone clears it.
  bool storage_degraded_by_tick = false;
  // The one-line notice some actions leave; it lasts until the screen changes.
  std::optional<std::string> status_notice;
  // Where the notice was first seen; whoever sets a notice clears this.
  std::optional<Screen> notice_screen;
  ScreenSignals screen_signals;
};

}  // namespace qorvat::app
