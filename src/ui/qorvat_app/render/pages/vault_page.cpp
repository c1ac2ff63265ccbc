/*
 * Unpacks a storage status into figures, turns those into text lines with colours, and draws them
 * as a settings page. The status carries seven packed counters; byte sizes are worked out from the
 * block counts when asked for. The line builders return text without drawing, and draw_vault_page
 * lays their results out from top to bottom with one cursor. The page reads the app's state and
 * assigns none of it.
 */
#include "qorvat/ui/qorvat_app/render/pages/vault_page.hpp"

#include <vector>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// The field index counts groups of 8 bytes, so it must be 0 to 6 for these 56 bytes; nothing
// checks it. A group of six zero bytes followed by 01 02 gives 258.
std::uint64_t big_endian_at(const std::array<std::uint8_t, 56>& bytes, std::size_t field) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = v << 8 | bytes[field * 8 + i];
  return v;
}

// The product is formed in 128 bits and held at UINT64_MAX, so a huge block count cannot wrap
// round to a small size. 3 blocks of 4096 give 12288.
std::uint64_t bytes_of(std::uint64_t blocks, std::uint64_t block_size) {
  const unsigned __int128 v = static_cast<unsigned __int128>(blocks) * block_size;
  return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

// Plain unsigned subtraction would wrap when b exceeds a; here 3 minus 5 gives 0.
std::uint64_t floor_minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

std::uint64_t VaultFigures::capacity() const noexcept { return bytes_of(capacity_blocks, block_size); }
std::uint64_t VaultFigures::written() const noexcept { return bytes_of(written_blocks, block_size); }
std::uint64_t VaultFigures::occupied() const noexcept {
  return bytes_of(floor_minus(written_blocks, passed_blocks), block_size);
}
std::uint64_t VaultFigures::live() const noexcept { return bytes_of(live_blocks, block_size); }
// Subtracts in blocks and converts last, so the cap in bytes_of touches just the final result.
// With 100 blocks written, 20 passed and 50 live, 30 are reclaimable.
std::uint64_t VaultFigures::reclaimable() const noexcept {
  return bytes_of(floor_minus(floor_minus(written_blocks, passed_blocks), live_blocks), block_size);
}

// These indexes fix the layout of the packed counters, so they must change together with whatever
// fills stats. The healed count and the state come from separate members of the status.
VaultFigures vault_figures(const storage::VaultStatus& status) noexcept {
  VaultFigures f;
  f.commits = big_endian_at(status.stats, 0);
  f.capacity_blocks = big_endian_at(status.stats, 1);
  f.written_blocks = big_endian_at(status.stats, 2);
  f.passed_blocks = big_endian_at(status.stats, 3);
  f.live_entries = big_endian_at(status.stats, 4);
  f.live_blocks = big_endian_at(status.stats, 5);
  f.block_size = big_endian_at(status.stats, 6);
  f.healed = status.counter;
  f.state = status.flag;
  return f;
}

// The array order is the order on the page, and it differs from the numeric order of the text
// keys.
std::array<std::string, 5> vault_stat_lines(const VaultFigures& f) {
  const auto size = [](std::uint64_t bytes) { return text::format_byte_size(bytes); };
  return {
      ui_text(ui_key<443>(size(f.capacity()))).to_string(),
      ui_text(ui_key<445>(size(f.occupied()), size(f.live()), size(f.reclaimable()))).to_string(),
      ui_text(ui_key<446>(text::format_u64_in_base(f.live_entries))).to_string(),
      ui_text(ui_key<444>(size(f.written()))).to_string(),
      ui_text(ui_key<447>(text::format_u64_in_base(f.commits))).to_string(),
  };
}

// State 1 is tested first and wins: with 3 healed and state 1 the degraded line is returned and
// the count is not shown.
VaultHealth vault_health(const VaultFigures& f) {
  if (f.state == 1) return {ui_text(ui_key<450>()).to_string(), theme::kDegraded};
  if (f.healed > 0) return {ui_text(ui_key<449>(text::format_u64_in_base(f.healed))).to_string(), theme::kInk};
  return {ui_text(ui_key<448>()).to_string(), theme::kMuted};
}

// Builds the lines in a fixed order: a file standing alone, a running restore, the repairs of each
// file, then a closing line. A status with none of these gives an empty vector, and the page then
// adds nothing.
std::vector<VaultHealth> vault_repair_lines(const storage::VaultStatus& status) {
  using belmistrad::VaultFile;
  const auto n = [](std::uint64_t v) { return text::format_u64_in_base(v); };
  std::vector<VaultHealth> out;
  if (status.alone == VaultFile::secondary) {
    out.push_back({ui_text(ui_key<632>()).to_string(), theme::kDegraded});
  } else if (status.alone == VaultFile::primary) {
    out.push_back({ui_text(ui_key<633>()).to_string(), theme::kDegraded});
  }
  if (status.restore) {
    const std::string done = n(status.restore->done), total = n(status.restore->total);
    out.push_back({status.restore->file == VaultFile::primary ? ui_text(ui_key<630>(done, total)).to_string()
                                                              : ui_text(ui_key<631>(done, total)).to_string(),
                   theme::kInk});
  }
  bool mended = false;
  for (const VaultFile file : {VaultFile::primary, VaultFile::secondary}) {
    // The enumerator's value is the index into repairs, so renumbering VaultFile would pair counts
    // with the wrong file.
    const belmistrad::RepairCounts& c = status.repairs[static_cast<std::size_t>(file)];
    if (c.total() == 0) continue;
    mended = true;
    const std::string roots = n(c.roots), spines = n(c.spines), nodes = n(c.nodes), leaves = n(c.leaves),
                      furrows = n(c.furrows);
    out.push_back({file == VaultFile::primary ? ui_text(ui_key<628>(roots, spines, nodes, leaves, furrows)).to_string()
                                              : ui_text(ui_key<629>(roots, spines, nodes, leaves, furrows)).to_string(),
                   theme::kInk});
  }
  // Added once, even when both files had repairs.
  if (mended) out.push_back({ui_text(ui_key<634>()).to_string(), theme::kMuted});
  return out;
}

PageExtent draw_vault_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                           host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const float b = area.body_size, start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<17>(std::uint8_t{9})), area.title_size, theme::kInk, 600,
                     area.clip);
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<442>()), b, theme::kMuted, 400, area.clip);
  cursor.y += 0.4f * b;

  // The presence test must come first, because the flag is read through the optional. Either case
  // puts a single line in place of all the figures.
  if (!app.vault_status || app.vault_status->flag == storage::kVaultStatusUnread) {
    draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<452>()), b, theme::kMuted, 400, area.clip);
  } else {
    const VaultFigures figures = vault_figures(*app.vault_status);
    for (const std::string& line : vault_stat_lines(figures)) {
      draw_settings_text(cursor, canvas, renderer, line, 0.95f * b, theme::kMuted, 400, area.clip);
    }
    cursor.y += 0.3f * b;
    const VaultHealth health = vault_health(figures);
    draw_settings_text(cursor, canvas, renderer, health.text, 0.95f * b, health.colour, 400, area.clip);
    for (const VaultHealth& line : vault_repair_lines(*app.vault_status)) {
      draw_settings_text(cursor, canvas, renderer, line.text, 0.95f * b, line.colour, 400, area.clip);
    }
  }

  cursor.y += 0.6f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<453>()), 1.05f * b, theme::kInk, 600, area.clip);
  const theme::ButtonColours chosen{true, theme::near_black(theme::kAccent, 0.35f),
                                    theme::near_black(theme::kAccent, 0.5f)};
  std::vector<PillItem> chips;
  chips.reserve(kVaultBins);
  for (std::uint8_t bin = 0; bin < kVaultBins; ++bin) {
    const bool selected = bin == app.vault_bin;
    // Bin names use consecutive text keys, so bin 2 takes key 456. Key 460 is used for the rows
    // below, which leaves room for six names. The hit slots are consecutive in the same way.
    chips.push_back({ui_text(text::UiTextKey::make(static_cast<std::uint16_t>(454 + bin), {}).value()).to_string(),
                     page_id(area, static_cast<host::HitId>(kVaultFirstBinSlot + bin)), true,
                     selected ? chosen : kDefaultFaces});
  }
  LayoutCursor row{cursor.x, cursor.y, cursor.width};
  pill_row(p, row, 0.8f * b, chips, "Open Sans", host::kNoHit);
  // Carrying back y alone keeps the following text at the column's left edge, whatever x the pill
  // row ended on.
  cursor.y = row.y;

  if (app.vault_bin_rows.empty()) {
    draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<461>()), 0.95f * b, theme::kMuted, 400, area.clip);
  }
  for (const VaultBinEntry& entry : app.vault_bin_rows) {
    const std::string line = ui_text(ui_key<460>(text::format_byte_size(entry.bytes), entry.name,
                                                  text::format_u64_in_base(entry.rows)))
                                 .to_string();
    draw_settings_text(cursor, canvas, renderer, line, 0.95f * b, theme::kMuted, 400, area.clip);
  }

  cursor.y += 0.6f * b;
  const std::array<PillItem, 1> refresh = {{
      {ui_text(ui_key<451>()).to_string(), page_id(area, kVaultRefreshSlot), true, kDefaultFaces}}};
  LayoutCursor at{cursor.x, cursor.y, cursor.width};
  pill_row(p, at, 0.9f * b, refresh, "Open Sans", host::kNoHit);
  cursor.y = at.y;
  // Subtracting start cancels the scroll, so the height stays the same while scrolling; b is a
  // bottom margin. With start 60, a final y of 760 and b 16, the height is 716.
  return {cursor.y + b - start, area.column.h};
}

}  // namespace qorvat::ui
