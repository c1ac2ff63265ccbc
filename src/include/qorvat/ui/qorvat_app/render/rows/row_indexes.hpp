#pragma once
// Which rows of a conversation the list shows under its filter, the indexes
// the list builds over the rows each frame (edits, reactions, call recordings)
// and which row is active. Pure functions of the rows; rows are in ascending
// time, so a row is found by its time with a binary search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/app/attachments/attach_labels.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

using conversation::MessageRow;

// The row kinds the list tells apart (a row's reference kind).
inline constexpr std::uint8_t kReplyRow = conversation::kReplyRef;
inline constexpr std::uint8_t kEditRow = conversation::kEditRef;
inline constexpr std::uint8_t kReactionRow = conversation::kReactionRef;
inline constexpr std::uint8_t kBridgeOutputRow = conversation::kBridgeOutputRef;
inline constexpr std::uint8_t kBridgeCommandRow = conversation::kBridgeCommandRef;
inline constexpr std::uint8_t kRecordingRow = conversation::kCallRecordRef;

// The list's row filter.
inline constexpr std::uint8_t kFilterAll = 0;
inline constexpr std::uint8_t kFilterWaves = 1;
inline constexpr std::uint8_t kFilterText = 2;

// Whether a row's payload is a bond offer (the group code answers; none: no row is one).
using BondOfferTest = std::function<bool(const MessageRow&)>;

// A row carries a payload of its own (a control value) instead of a message.
bool has_payload(const MessageRow& row) noexcept;
// 1 for a wave recording, 2 for one side's recording of a call, else 0.
std::uint8_t recording_marker(const MessageRow& row) noexcept;
bool is_call_row(const MessageRow& row) noexcept;

// Whether the list shows `row` (one of `rows`) under `filter`.
bool message_row_visible(std::span<const MessageRow> rows, const MessageRow& row, std::uint8_t filter,
                         const BondOfferTest& bond_offer);

// The indices of the rows the list shows, oldest first.
std::vector<std::size_t> visible_row_indices(std::span<const MessageRow> rows, std::uint8_t filter,
                                             const BondOfferTest& bond_offer);

// A text with the time of the row it came from.
struct TimedText {
  std::string text;
  std::int64_t time = 0;
  friend bool operator==(const TimedText&, const TimedText&) = default;
};

// The newest edit of each row, keyed by (target time, mine flag).
using EditIndex = std::map<std::pair<std::int64_t, bool>, TimedText>;
EditIndex collect_edits(std::span<const MessageRow> rows);

// The newest reaction of each side to a row; an empty text is a withdrawn one.
struct RowReactions {
  std::optional<TimedText> theirs;
  std::optional<TimedText> mine;
  friend bool operator==(const RowReactions&, const RowReactions&) = default;
};
// Keyed by the target row's time.
using ReactionIndex = std::map<std::int64_t, RowReactions>;
ReactionIndex collect_reactions(std::span<const MessageRow> rows);

// The other side's and the user's reaction texts to the row stamped `time`;
// empty for a side without one or whose newest was withdrawn.
struct ReactionTexts {
  std::string theirs;
  std::string mine;
  bool any() const noexcept { return !theirs.empty() || !mine.empty(); }
  friend bool operator==(const ReactionTexts&, const ReactionTexts&) = default;
};
ReactionTexts row_reactions(const ReactionIndex& index, std::int64_t time);

// Each call's wave recording row (an index into the rows), keyed by the call
// row's time: a row whose blob is here beats one that is not, then the larger
// attachment, then the earlier row.
std::map<std::int64_t, std::size_t> collect_recording_companions(std::span<const MessageRow> rows,
                                                                 const BlobStateFn& blob_state);

// The recordings of each side of a call, keyed by the call row's time.
struct CallLanes {
  std::optional<std::array<std::uint8_t, 32>> mine;
  std::optional<std::array<std::uint8_t, 32>> theirs;
  friend bool operator==(const CallLanes&, const CallLanes&) = default;
};
std::map<std::int64_t, CallLanes> collect_call_lanes(std::span<const MessageRow> rows);

// A row named across conversations: its conversation, its time and mine flag.
struct RowRef {
  conversation::Id32 conversation{};
  std::int64_t time = 0;
  bool mine = false;
  friend bool operator==(const RowRef&, const RowRef&) = default;
};

// The active row of the conversation `token` (an index into `rows`): the
// marked row when it is of this conversation (shown or not; none when it is
// of another), else the newest shown row unless it was dismissed.
std::optional<std::size_t> active_row_index(std::span<const MessageRow> rows, std::span<const std::size_t> visible,
                                            const conversation::Id32& token, const std::optional<RowRef>& marked,
                                            const std::optional<RowRef>& dismissed);

// The index of the row stamped `time` with the mine flag `mine`.
std::optional<std::size_t> find_row(std::span<const MessageRow> rows, std::int64_t time, bool mine);

// `text` with every `byte` replaced by the four bytes of `with`.
std::string replace_ascii_char(std::string_view text, char byte, const std::array<char, 4>& with);

}  // namespace qorvat::ui
