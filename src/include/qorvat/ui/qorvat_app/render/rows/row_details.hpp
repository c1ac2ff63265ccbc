#pragma once
// The active row's block, worked out before it is drawn: its details text
// (delivery state, age, time, edits, attachment, reactions), its action chips
// with their ids, and how many quick reactions fit on the window.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "vimra/host/hit.hpp"

namespace qorvat::ui {

// What the details text reads besides the row.
struct DetailsFacts {
  std::int64_t now = 0;  // Orven ticks
  bool edited = false;   // the edits index holds an edit of the row
  // The earlier versions of the text, oldest first (only with the history shown).
  std::vector<TimedText> earlier;
  bool blob_delivered = false;  // the row's blob reached the other side
  std::uint8_t blob_state = 0;
  std::optional<TimedText> their_reaction, my_reaction;
};

// The details as one string with line breaks.
std::string details_text(const MessageRow& row, const DetailsFacts& facts);

// The earlier versions of `row`'s text given its live edits oldest first: the
// first text and every edit but the newest.
std::vector<TimedText> earlier_versions(const MessageRow& row, std::span<const std::pair<std::int64_t, std::string>> edits);

// An action chip: its label, colour and id (kNoHit: inert).
struct ActionChip {
  std::string label;
  std::uint32_t colour = 0;
  vimra::host::HitId id = vimra::host::kNoHit;
  friend bool operator==(const ActionChip&, const ActionChip&) = default;
};

// What the chips read about the active row.
struct ChipFacts {
  bool bond_offer_open = false;
  bool has_companion = false;       // a call row with a wave recording
  bool companion_here = false;      // that recording is on this device
  bool companion_playing = false;
  bool companion_exportable = false;
  bool direct_path = false;         // the contact has an address to reach it directly
  bool export_chooser_open = false; // for this row
  bool copied_flash = false;
  bool deleting = false;            // the pending delete names this row
  std::uint8_t blob_state = 0;
};

struct ChipIds {
  vimra::host::HitId action_base = vimra::host::kNoHit;  // 16 ids
  vimra::host::HitId copy = vimra::host::kNoHit;
};

// Whether a call's recording is on this device and whether it is the one
// playing (`playing` is the playing recording's hash, none while nothing plays).
struct RecordingPlayState {
  bool here = false;
  bool playing = false;
  friend bool operator==(const RecordingPlayState&, const RecordingPlayState&) = default;
};
RecordingPlayState recording_play_state(const std::optional<std::array<std::uint8_t, 32>>& playing,
                                        const MessageRow& recording, const BlobStateFn& blob_state);
// Whether a call's recording row offers "export" (a wave recording with its
// blob named; one elsewhere is fetched first).
bool recording_exportable(const MessageRow& recording) noexcept;

// The chips in order, each with its id; an id outside the blocks is inert.
std::vector<ActionChip> action_chips(const MessageRow& row, const ChipFacts& facts, const ChipIds& ids);

// An audio file that plays in the row (not a wave recording, not a preview document).
bool is_audio_file(const MessageRow& row) noexcept;

// How many of the quick reactions of `widths` fit from `left` with `gap`
// between chips before `right`, leaving room for the "+" chip (`plus` wide).
std::size_t quick_reactions_fitting(std::span<const float> widths, float plus, float gap, float left, float right);

// The face colours of a chip of colour `c`: face 255 − (255 − c)·0.15 and
// second face 255 − (255 − c)·0.3 per channel, alpha kept.
std::uint32_t chip_face(std::uint32_t c) noexcept;
std::uint32_t chip_second_face(std::uint32_t c) noexcept;

}  // namespace qorvat::ui
