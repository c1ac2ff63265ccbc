#pragma once
// The Vault page: the storage engine's own figures for this device's sealed
// store, its health as found at open with the repairs and rebuilds since,
// and what holds the space by bin with the selected bin's largest
// conversations.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qorvat/storage/vault_status.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// The page's id offsets: "Refresh", then the six bins.
inline constexpr vimra::host::HitId kVaultRefreshSlot = 0;
inline constexpr vimra::host::HitId kVaultFirstBinSlot = 1;

// The statistics record read back, with the derived sizes in bytes. A size
// too large for 64 bits reads as the largest; occupied and reclaimable never
// fall below 0, so counts that disagree never show a wrapped size.
struct VaultFigures {
  std::uint64_t commits = 0;
  std::uint64_t capacity_blocks = 0;
  std::uint64_t written_blocks = 0;
  std::uint64_t passed_blocks = 0;
  std::uint64_t live_entries = 0;
  std::uint64_t live_blocks = 0;
  std::uint64_t block_size = 0;
  std::uint64_t healed = 0;
  std::uint8_t state = storage::kVaultStatusUnread;

  std::uint64_t capacity() const noexcept;
  std::uint64_t written() const noexcept;
  std::uint64_t occupied() const noexcept;
  std::uint64_t live() const noexcept;
  std::uint64_t reclaimable() const noexcept;
};
VaultFigures vault_figures(const storage::VaultStatus& status) noexcept;

// Capacity, occupied with live and reclaimable, live entries, written, commits.
std::array<std::string, 5> vault_stat_lines(const VaultFigures& figures);

// The health line and its colour: degraded wins over healed values.
struct VaultHealth {
  std::string text;
  std::uint32_t colour = 0;
};
VaultHealth vault_health(const VaultFigures& figures);

// What the health line leaves out, each with its colour: the file serving
// alone, the last rebuild of a whole file and how far it came, then the
// blocks of each file mended from the other by kind, with what a count that
// grows means.
std::vector<VaultHealth> vault_repair_lines(const storage::VaultStatus& status);

PageExtent draw_vault_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                           vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
