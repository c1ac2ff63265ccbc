#pragma once
// The long-lived widgets of every screen, made once by init in the order their
// hit ids are handed out, and the blocks of hit ids the screens' rows use.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/checkbox.hpp"
#include "vimra/widgets/dropdown.hpp"
#include "vimra/widgets/multitextbox.hpp"
#include "vimra/widgets/slider.hpp"
#include "vimra/widgets/textbox.hpp"

namespace qorvat::ui {

// The rows of the settings checkboxes, in the order init makes them.
enum class SettingsCheck : std::size_t {
  custodian,
  chime_message,
  vibrate_message,
  ring_wave,
  vibrate_wave,
  presence,
  auto_update,
  hold_recordings,
  hard_logs,
  edit_history,
  load_on_startup,
  unattended_reboot,
};
inline constexpr std::size_t kSettingsChecks = 12;

// The sizes of the two blocks of hit-id spans: the first reserved after the
// dove button (657 ids), the second after the relabelling (159 ids).
inline constexpr std::array<std::size_t, 20> kFirstSpanSizes = {1, 1, 1, 1, 256, 1, 1, 1, 1, 8,
                                                                15, 65, 4, 4, 256, 1, 16, 10, 1, 13};
inline constexpr std::array<std::size_t, 10> kSecondSpanSizes = {3, 8, 16, 2, 1, 64, 16, 3, 40, 6};

struct AppWidgets {
  std::optional<vimra::widgets::TextBox> pair_words_box;  // also the launch screen's handle box
  std::optional<vimra::widgets::Button> attest_button;
  std::optional<vimra::widgets::TextBox> search_box;  // "search | add": the add-friend handle box
  std::optional<vimra::widgets::Button> add_button;   // its "+"
  std::optional<vimra::widgets::MultiTextBox> compose_box;
  std::optional<vimra::widgets::Button> blank_button_1;
  std::optional<vimra::widgets::Button> link_button;
  std::optional<vimra::widgets::Button> dove_button;
  std::optional<vimra::widgets::Dropdown> chrome_theme_dropdown;
  std::optional<vimra::widgets::Slider> zoom_slider;
  std::optional<vimra::widgets::Button> blank_button_2;
  std::optional<vimra::widgets::Button> wave_button;
  std::optional<vimra::widgets::Button> wave_reply_button;
  std::optional<vimra::widgets::Button> decline_button;
  std::optional<vimra::widgets::Button> speaker_button;
  std::optional<vimra::widgets::Button> add_handle_button;
  std::optional<vimra::widgets::Button> back_to_contact_button;
  std::optional<vimra::widgets::Button> beam_button;
  std::optional<vimra::widgets::Button> beam_back_button;
  std::optional<vimra::widgets::Button> reject_button;
  std::optional<vimra::widgets::Button> calibrate_button;
  std::array<std::optional<vimra::widgets::Checkbox>, kSettingsChecks> settings_checkboxes;
  // Made by the settings that use it; init only drops an earlier one.
  std::optional<vimra::widgets::Checkbox> voice_processing_checkbox;
  std::optional<vimra::widgets::TextBox> idea_note_box;
  std::optional<vimra::widgets::TextBox> atoms_box;
  std::optional<vimra::widgets::TextBox> handle_confirm_box;
  std::optional<vimra::widgets::TextBox> molecule_name_box;
  std::optional<vimra::widgets::TextBox> calibration_box;
  // The Diagnostics page's note sent with a submitted log.
  std::optional<vimra::widgets::TextBox> note_box;
  std::vector<ProfileRow> profile_rows;
  // The You page's box naming a new custom field (made with the profile rows).
  std::optional<vimra::widgets::TextBox> custom_field_box;

  // The one counter every widget takes its ids from; never reset.
  vimra::host::HitIdAllocator hit_ids;
  // The first id of each reserved span: the first block's twenty, then the second's ten.
  std::array<vimra::host::HitId, kFirstSpanSizes.size() + kSecondSpanSizes.size()> hit_spans{};

  std::optional<vimra::widgets::Checkbox>& settings_checkbox(SettingsCheck row) {
    return settings_checkboxes[static_cast<std::size_t>(row)];
  }
  // The launch screen's pair and the add-friend pair, by the names the screens use.
  std::optional<vimra::widgets::TextBox>& attest_box() { return pair_words_box; }
  std::optional<vimra::widgets::TextBox>& add_friend_box() { return search_box; }
  std::optional<vimra::widgets::Button>& add_friend_button() { return add_button; }
  std::optional<vimra::widgets::Checkbox>& unattended_checkbox() {
    return settings_checkbox(SettingsCheck::unattended_reboot);
  }
};

}  // namespace qorvat::ui
