#pragma once
// The texts of a conversation row, worked out before the row is laid out: its
// body, a one-line preview, call texts, its age, an image's size, a group
// author, the edits of a row, the progress of a transfer and the decoded micro
// preview. Pure functions of the row, the conversation's caches and the time
// given; none draws. Previews and inline texts come from peers and are checked
// before they are read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/micro_preview.hpp"
#include "qorvat/app/attachments/attach_labels.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

using BlobHash = std::array<std::uint8_t, 32>;

// What the texts of a conversation's rows read besides the row.
struct RowCaches {
  // Texts the conversation keeps for rows without text or attachment.
  const conversation::Conversation* conversation = nullptr;
  // Decoded previews by blob hash.
  const types::DecodedPreviewCache* previews = nullptr;
  BlobStateFn blob_state;
};

// The recording being played, if any.
struct Playback {
  std::optional<BlobHash> blob;
  bool playing = false;
  std::uint32_t percent = 0;
};

// The text in row `index`'s bubble.
std::string row_body_text(const RowCaches& caches, const conversation::MessageRow& row, std::size_t index,
                          const Playback& playback);
// The body text cut to 56 characters, "…" after it when it was longer.
std::string row_preview_text(const RowCaches& caches, const conversation::MessageRow& row, std::size_t index);

// Up to `n` lines of `text` that are not blank, in order.
std::vector<std::string> text_file_lines(std::string_view text, std::size_t n);

// "☎ missed wave", "☎ busy", "☎ wave declined", "☎ wave — {duration}",
// "☎ wave — dropped — {duration}", "☎ wave rejected" for outcomes 1 to 6.
std::string call_row_text(std::uint8_t outcome, std::int64_t seconds);
// Hex: the seconds; decimal: "{m}:{ss}"; dozenal: minutes, ":", seconds with
// a leading zero digit below twelve. Negative counts as 0.
std::string format_call_duration(std::int64_t seconds);

// How long ago `row_time` was at `now` (both Orven ticks).
std::string age_text(std::int64_t row_time, std::int64_t now);

// "{w}×{h}" in the display base.
std::string image_size_text(std::uint32_t width, std::uint32_t height);

struct MemberName {
  conversation::Id32 id{};
  std::string name;
};
// For another member's row, when `wanted`: its author's name, or "Pending…"
// for an author not in `members`. None otherwise.
std::optional<std::string> group_author_name(bool wanted, std::span<const MemberName> members,
                                             const conversation::MessageRow& row);

// The live edits of `target` among `rows` as (time, text), oldest first; equal
// times keep their order in the list.
std::vector<std::pair<std::int64_t, std::string>> edit_history(std::span<const conversation::MessageRow> rows,
                                                               const conversation::MessageRow& target);

struct TransferShare {
  bool active = false;
  double fraction = 0;  // 0 to 1; 0 when not active
  friend bool operator==(const TransferShare&, const TransferShare&) = default;
};
// The transfers of `blob` (those tagged with its hash). One part: the share of
// the first. `parts` parts: the mean of the active shares, parts without a
// transfer counted as done. A transfer of no packets counts as 0 done.
TransferShare transfer_progress(std::span<const network::status::TransferProgress> records, bool multi_part,
                                std::uint32_t parts, const BlobHash& blob);

// The preview of the row's blob from the decoded cache, else its valid micro
// preview decoded into `decoded`; null when there is neither.
const types::PreviewPixels* micro_preview_pixels(const RowCaches& caches, const conversation::MessageRow& row,
                                                 std::optional<types::PreviewPixels>& decoded);

}  // namespace qorvat::ui
