#pragma once
// Stored conversation rows back into MessageRows. A stored row is a list of
// (column, value) pairs; a column is looked up from the last pair towards the
// first, and a pair of the right name but the wrong value kind counts as the
// column being absent. Every optional column that fails its rule takes its
// default: only the "content" column can refuse a row.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pelkoro/row.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/storage/row_fields.hpp"

namespace qorvat::storage {

// The old-format prefix: the bytes 1 and 2, then "qorvat-".
inline constexpr std::string_view kOldRowPrefix{"\x01\x02qorvat-", 9};
inline constexpr std::size_t kMaxInlinePreview = 1730;
inline constexpr std::size_t kMaxMarks = kMaxStoredMarks;

// None only when "content" is absent, not text, or carries the old-format prefix.
std::optional<conversation::MessageRow> decode_message_row(std::span<const pelkoro::Column> pairs,
                                                  std::int64_t fallback_time);

// The ctl_* columns as found (each absent when missing or not accepted).
using conversation::ControlColumns;
using conversation::decode_control_value;

// Packed marks: kind, start (u32 LE), length (u32 LE), target length (u16 LE),
// target. At most 32; a target past the end or not UTF-8 empties the whole list.
std::vector<conversation::RowMark> decode_row_marks(base::ByteView packed);

// Row links are validated as the link code does it.
using conversation::collect_links;
using conversation::next_link_mark;

// The copy of a row that history pages carry to other devices: time, text,
// the flags, star, author, reference, call record, envelope, attachment and
// preview (not for a file row with a head, as stored), control, file, marks and
// links; nothing of the conversation code's working state.
conversation::MessageRow clone_row_record(const conversation::MessageRow& row);

}  // namespace qorvat::storage
