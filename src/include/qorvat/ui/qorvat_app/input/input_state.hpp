#pragma once
// What the input side keeps in the application: the pointer's hover and press
// state with the click counting of the text fields, the instants of the last
// input, the Fleet page's two text boxes, and the actions of other parts of the
// program that keys and clicks start (empty until those parts fill them).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/clock.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/widgets/textbox.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// Actions other parts of the program own; each runs when a key or a click asks
// for it, and nothing happens while it is empty.
struct InputSeams {
  std::function<void(QorvatApp&)> add_friend;
  std::function<void(QorvatApp&)> found_molecule;
  std::function<void(QorvatApp&)> submit_pairing_words;
  std::function<void(QorvatApp&)> reset_search_state;
  std::function<void(QorvatApp&)> fetch_retired_fleet_rows;
  std::function<void(QorvatApp&)> check_departure_words;
  // Polls the call controls' counters and runs their actions; whether any ran.
  std::function<bool(QorvatApp&)> on_wave_action_button;
};

struct InputFields {
  // The instants of the last event and of the last press, key or text commit.
  std::optional<base::Clock::Monotonic> last_input_at;
  std::optional<base::Clock::Monotonic> last_press_at;
  // The id under the pointer at its last move (kept when it leaves the window).
  vimra::host::HitId hovered_hit = vimra::host::kNoHit;
  // The hovered widget takes typed text (the host shows a text cursor).
  bool pointer_over_text = false;
  // The pointer is over the Ready screen's own avatar (`own_avatar_hit`).
  bool own_avatar_hovered = false;
  vimra::host::HitId own_avatar_hit = vimra::host::kNoHit;
  // The left button is down since a press.
  bool pointer_held = false;
  // A press on a text field: its id, the click count (1 to 3) and the drag it starts.
  bool dragging_widget = false;
  vimra::host::HitId pressed_hit = vimra::host::kNoHit;
  std::uint8_t click_count = 0;
  vimra::host::HitId last_click_hit = vimra::host::kNoHit;
  std::optional<base::Clock::Monotonic> last_click_at;
  float press_x = 0, press_y = 0, press_scroll = 0;
  // The compose box's pending drag auto-scroll.
  std::int32_t compose_drag_scroll = 0;
  // The Fleet page's rename box and its departure words box; each exists only
  // while its prompt shows (the devices they belong to are the page's).
  std::optional<vimra::widgets::TextBox> device_name_box;
  std::optional<vimra::widgets::TextBox> departure_words_box;
  // The search box founds a group instead of adding a friend.
  bool new_atom_mode = false;
  InputSeams input_seams;
};

}  // namespace qorvat::ui
