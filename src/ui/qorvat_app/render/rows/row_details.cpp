/*
 * Builds what is shown for a single opened row: a block of details text and the list of action
 * chips under it, with their labels, colours and hit ids. The caller gathers the facts first, such
 * as blob state, reactions and earlier versions, and details_text and action_chips only choose
 * wording and order from them. earlier_versions turns a time-ordered list of edits into the form
 * that details_text prints. Row kinds are told apart with is_call_row and recording_marker, so a
 * change to either alters which chips appear. The last functions cover layout and chip colours.
 */
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/app/attachments/attach_labels.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::host::HitId;
using vimra::host::kNoHit;

constexpr std::size_t kVersionChars = 120;

std::string said(const text::UiTextKey& key) { return ui_text(key).to_string(); }

std::string cut_version(const std::string& text) {
  std::string cut = take_chars(text, kVersionChars);
  if (cut.size() != text.size()) cut += "\u2026";
  return cut;
}

// A row without attachment data reads as kind 0.
std::uint8_t kind_of(const MessageRow& row) { return row.attachment ? row.attachment->attach_kind : 0; }

// The attachment's line: its name, kind word, size and dimensions.
std::string attachment_line(const MessageRow& row) {
  const conversation::RowFile& file = *row.file;
  std::string dims;
  // Dimensions are given only when both are set; otherwise the slot in the text stays empty.
  if (row.attachment && row.attachment->attach_w && row.attachment->attach_h) {
    dims = image_size_text(*row.attachment->attach_w, *row.attachment->attach_h);
  }
  // A kind byte beyond the known range is treated as the last kind, which keeps the word lookup in
  // range.
  const std::uint8_t kind = std::min<std::uint8_t>(kind_of(row), types::kAttachKindCount - 1);
  return said(ui_key<217>(file.file_name, said(ui_key<218>(kind)), format_size_short(file.file_size), dims));
}

// The index is a fixed number for each action, not the chip's place in the list, so leaving a chip
// out does not shift the others. A base of 100 and index 13 give id 113; without a base the chip
// cannot be hit.
HitId action(const ChipIds& ids, std::uint16_t index) {
  return ids.action_base == kNoHit ? kNoHit : static_cast<HitId>(ids.action_base + index);
}

// Fades a colour by its top byte alone: 0xFF102030 becomes 0x3F102030, as 255 / 4 is 63.
std::uint32_t quarter_alpha(std::uint32_t c) { return (((c >> 24) / 4) << 24) | (c & 0x00FFFFFFu); }

// Mixes each colour channel towards white and keeps the alpha byte. With keep = 0.15, a channel of
// 0 becomes 255 - 255 * 0.15 = 216.75, rounded to 217, while a channel of 255 stays as it is.
std::uint32_t blend_faces(std::uint32_t c, float keep) {
  std::uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float v = static_cast<float>((c >> shift) & 0xFFu);
    const float face = 255.0f - (255.0f - v) * keep;
    out |= static_cast<std::uint32_t>(std::lround(std::clamp(face, 0.0f, 255.0f))) << shift;
  }
  return out;
}

}  // namespace

std::string details_text(const MessageRow& row, const DetailsFacts& facts) {
  const std::string age = age_text(row.timestamp, facts.now);
  std::string out;
  if (row.is_outgoing) {
    // Delivered is tested first, so a row that is both delivered and replicated reads as
    // delivered.
    const std::string state = row.delivered    ? said(ui_key<182>())
                              : row.replicated ? said(ui_key<183>())
                                               : said(ui_key<184>());
    out = said(ui_key<180>(age, state));
  } else {
    out = said(ui_key<181>(age));
  }
  out += '\n';
  out += text::format_orven_timestamp(row.timestamp);
  if (row.recovered) out += said(ui_key<185>());
  if (row.star >= 1) out += " \u00B7 \u2605";
  // Edit marks and earlier versions are written for rows without a file only; file rows report the
  // state of their blob instead.
  if (!row.file) {
    if (facts.edited) out += said(ui_key<186>());
    for (const TimedText& version : facts.earlier) {
      out += '\n';
      out += said(ui_key<187>(age_text(version.time, facts.now), cut_version(version.text)));
    }
  } else {
    if (row.is_outgoing) out += facts.blob_delivered ? said(ui_key<188>()) : said(ui_key<189>());
    // Blob states other than 0 and 1 add no words here.
    if (facts.blob_state == 0) out += said(ui_key<190>());
    if (facts.blob_state == 1) out += said(ui_key<191>());
    // The attachment line has to lead, so it is put in front of the text built so far; reactions
    // are still appended behind it.
    out = attachment_line(row) + " \u00B7 " + out;
  }
  // An empty reaction text counts as no reaction. collect_reactions keeps such rows, so a newer
  // empty one takes the place of an older reaction and nothing is printed.
  if (facts.their_reaction && !facts.their_reaction->text.empty()) out += said(ui_key<192>(facts.their_reaction->text));
  if (facts.my_reaction && !facts.my_reaction->text.empty()) out += said(ui_key<193>(facts.my_reaction->text));
  return out;
}

// Expects the edits oldest first, as edit_history returns them. The last edit is the current text
// and is left out: edits at times 10, 20 and 30 give the original row, then those of 10 and 20.
// Without edits there is no earlier version.
std::vector<TimedText> earlier_versions(const MessageRow& row,
                                        std::span<const std::pair<std::int64_t, std::string>> edits) {
  std::vector<TimedText> out;
  if (edits.empty()) return out;
  out.push_back({row.content, row.timestamp});
  for (std::size_t i = 0; i + 1 < edits.size(); ++i) out.push_back({edits[i].second, edits[i].first});
  return out;
}

// Recordings with marker 1 are excluded although their kind may be audio; action_chips gives those
// their play chip in the file branch.
bool is_audio_file(const MessageRow& row) noexcept {
  return row.file && kind_of(row) == static_cast<std::uint8_t>(types::AttachKind::Audio) &&
         recording_marker(row) != 1 && !(row.attachment && conversation::dimensions_tag(*row.attachment) == 2);
}

// A row without a file yields the default state. A missing lookup means not held, and only state 1
// counts as held.
RecordingPlayState recording_play_state(const std::optional<std::array<std::uint8_t, 32>>& playing,
                                        const MessageRow& recording, const BlobStateFn& blob_state) {
  if (!recording.file) return {};
  const auto& hash = recording.file->file_hash;
  return {blob_state && blob_state(hash) == 1, playing && *playing == hash};
}

bool recording_exportable(const MessageRow& recording) noexcept {
  return recording.file && recording_marker(recording) == 1;
}

// Chips are shown in the order they are added, so moving a line here moves a chip on screen.
std::vector<ActionChip> action_chips(const MessageRow& row, const ChipFacts& f, const ChipIds& ids) {
  std::vector<ActionChip> out;
  const auto add = [&](std::string label, std::uint32_t colour, HitId id) {
    out.push_back({std::move(label), colour, id});
  };
  const bool call = is_call_row(row);
  const bool file = row.file.has_value();
  if (f.bond_offer_open) add(said(ui_key<284>()), theme::kAccent, action(ids, 13));
  if (!call) add(said(ui_key<194>()), theme::kAlert, action(ids, 0));
  if (call && f.has_companion) {
    // The three companion chips share index 11; only label and colour tell playing, held and not
    // yet held apart.
    if (f.companion_playing) {
      add(said(ui_key<222>()), f.companion_here ? theme::kAlert : theme::kActionText, action(ids, 11));
    } else if (f.companion_here) {
      add(said(ui_key<219>()), theme::kAlert, action(ids, 11));
    } else {
      add(said(ui_key<211>()), theme::kActionText, action(ids, 11));
    }
  }
  if (call) {
    if (f.direct_path) {
      add(said(ui_key<29>()), theme::kAlert, action(ids, 6));
    } else {
      // A faded chip with kNoHit stays visible but does nothing, so the row of chips keeps its
      // shape when there is no direct path.
      add(said(ui_key<35>()), quarter_alpha(theme::kMuted), kNoHit);
    }
    add(said(ui_key<30>()), quarter_alpha(theme::kMuted), kNoHit);
    if (f.companion_exportable) add(said(ui_key<213>()), theme::kAccent, action(ids, 7));
  }
  if (f.export_chooser_open) {
    add("WAV", theme::kAccent, action(ids, 14));
    add("QXD", theme::kAccent, action(ids, 15));
  }
  if (call && f.has_companion) add(said(ui_key<4>()), theme::kAlert, action(ids, 8));
  if (row.is_outgoing && !call && !file) add(said(ui_key<195>()), theme::kAlert, action(ids, 1));
  // Copy is offered for text rows and for files without a name. It uses its own id, independent of
  // action_base, and the brief confirmation label keeps that same id.
  if (!call && !(file && !row.file->file_name.empty())) {
    if (f.copied_flash) {
      add(said(ui_key<209>()), theme::kAccent, ids.copy);
    } else {
      add(said(ui_key<196>()), theme::kAlert, ids.copy);
    }
  }
  if (row.is_outgoing && !row.delivered) add(said(ui_key<210>()), theme::kActionText, action(ids, 2));
  if (is_audio_file(row) && f.blob_state != 0) add(said(ui_key<219>()), theme::kAlert, action(ids, 9));
  if (file) {
    // Index 4 serves all three file chips, so whatever handles it has to look at the blob state
    // and the recording marker to know what was meant.
    if (f.blob_state == 0) {
      add(said(ui_key<211>()), theme::kActionText, action(ids, 4));
    } else if (recording_marker(row) == 1) {
      add(said(ui_key<219>()), theme::kAlert, action(ids, 4));
    } else {
      add(said(ui_key<212>()), theme::kAccent, action(ids, 4));
      if (!row.is_outgoing) add(said(ui_key<216>()), theme::kActionText, action(ids, 12));
    }
  }
  add("\u2605", row.star >= 1 ? theme::kMedia : theme::kMuted, action(ids, 10));
  // A deletion in progress takes precedence over the call wording; the chip keeps index 3 in each
  // case.
  const std::string removal = f.deleting ? said(ui_key<221>()) : call ? said(ui_key<215>()) : said(ui_key<220>());
  add(removal, theme::kEmphasis, action(ids, 3));
  return out;
}

// Counts the leading reactions that fit while leaving room for the plus button after them. Widths
// of 30, a gap of 4, a plus of 20 and the span 0 to 100 give 2: the second ends at 34 + 30 + 4 +
// 20 = 88, the third would need 122.
std::size_t quick_reactions_fitting(std::span<const float> widths, float plus, float gap, float left, float right) {
  float x = left;
  std::size_t n = 0;
  for (const float w : widths) {
    if (x + w + gap + plus > right) break;
    x += w + gap;
    ++n;
  }
  return n;
}

std::uint32_t chip_face(std::uint32_t c) noexcept { return blend_faces(c, 0.15f); }
// Keeps twice as much of the colour as chip_face, so the two faces can be told apart.
std::uint32_t chip_second_face(std::uint32_t c) noexcept { return blend_faces(c, 0.3f); }

}  // namespace qorvat::ui
