#pragma once
// The blocks of hit ids the dispatcher recognises by range: each a first id
// taken from init's reserved spans, its item i at first + i. A first id of 0
// means the block is absent and nothing matches it.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"

namespace qorvat::ui {

class QorvatApp;

// The index of `hit` in the block of `size` ids at `base`; none when the block
// is absent or `hit` lies outside it.
constexpr std::optional<std::size_t> block_index(vimra::host::HitId base, std::size_t size,
                                                 vimra::host::HitId hit) noexcept {
  if (base == vimra::host::kNoHit || hit < base || static_cast<std::size_t>(hit - base) >= size) return std::nullopt;
  return static_cast<std::size_t>(hit - base);
}

// The blocks without a field elsewhere; `own_avatar_hit`, `copy_words_hit`,
// `reinstate_retry_hit` and `start_fresh_hit` keep their fields, and the
// chrome title control's id is the chrome's own.
struct HitBlocks {
  vimra::host::HitId orb_hit = vimra::host::kNoHit;
  vimra::host::HitId contact_row_hit_base = vimra::host::kNoHit;  // 256
  vimra::host::HitId finish_add_hit = vimra::host::kNoHit;
  vimra::host::HitId panel_back_hit = vimra::host::kNoHit;
  vimra::host::HitId copy_row_hit = vimra::host::kNoHit;
  vimra::host::HitId nearby_row_hit_base = vimra::host::kNoHit;     // 7 of a span of 8
  vimra::host::HitId settings_tab_hit_base = vimra::host::kNoHit;   // 14 of 15
  vimra::host::HitId settings_page_hit_base = vimra::host::kNoHit;  // 64 of 65
  vimra::host::HitId boot_hit = vimra::host::kNoHit;                // 4: Boot, Bind, Clear waves, Clear history
  vimra::host::HitId link_consent_hit_base = vimra::host::kNoHit;   // 3
  vimra::host::HitId row_hit_base = vimra::host::kNoHit;            // 256
  vimra::host::HitId row_filter_hit = vimra::host::kNoHit;
  vimra::host::HitId bind_picker_hit_base = vimra::host::kNoHit;  // 16
  vimra::host::HitId reaction_hit_base = vimra::host::kNoHit;     // 10
  vimra::host::HitId dozenal_key_hit_base = vimra::host::kNoHit;  // 12 of 13
  vimra::host::HitId panel_tab_hit_base = vimra::host::kNoHit;    // 3
  vimra::host::HitId viewer_hit_base = vimra::host::kNoHit;       // 8
  vimra::host::HitId row_action_hit_base = vimra::host::kNoHit;   // 16
  vimra::host::HitId confirm_hit_base = vimra::host::kNoHit;      // 2: confirm, cancel
  vimra::host::HitId molecule_row_hit_base = vimra::host::kNoHit;    // 64
  vimra::host::HitId molecule_tab_hit_base = vimra::host::kNoHit;    // 3
  vimra::host::HitId molecule_panel_hit_base = vimra::host::kNoHit;  // 40
  vimra::host::HitId filter_pill_hit_base = vimra::host::kNoHit;     // 5 of 6
};

// The ids of each block the dispatcher answers.
inline constexpr std::size_t kNearbyRows = 7;
inline constexpr std::size_t kSettingsTabs = 14;
inline constexpr std::size_t kSettingsSlots = 64;
inline constexpr std::size_t kFilterPills = 5;
inline constexpr std::size_t kMoleculeRows = 64;
inline constexpr std::size_t kContactRows = 256;
inline constexpr std::size_t kPanelTabs = 3;
inline constexpr std::size_t kBootButtons = 4;
inline constexpr std::size_t kBindPickerSlots = 16;
inline constexpr std::size_t kMoleculePanelSlots = 40;

// Takes every block's first id from init's spans (in the order init reserves them).
void assign_hit_blocks(QorvatApp& app);

// The window chrome's title control; none without the chrome.
vimra::host::HitId chrome_title_hit(const QorvatApp& app);

// One block as the dispatcher sees it: its name, first id and the ids it answers.
struct BlockExtent {
  std::string_view name;
  vimra::host::HitId base = vimra::host::kNoHit;
  std::size_t size = 0;
};
inline constexpr std::size_t kDispatchBlocks = 28;

// Every block the dispatcher tests, the chrome title control's included.
std::array<BlockExtent, kDispatchBlocks> dispatch_blocks(const QorvatApp& app);

}  // namespace qorvat::ui
