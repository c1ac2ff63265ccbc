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
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/storage/row_fields.hpp"

namespace qorvat::storage {

// The old-format prefix: the bytes 1 and 2, then "qorvat-".
inline constexpr std::string_view kOldRowPrefix{"\x01\x02qorvat-", 9};
inline constexpr std::size_t kMaxInlinePreview = 1730;
inline constexpr std::size_t kMaxMarks = kMaxStoredMarks;
inline constexpr std::size_t kMaxLinkTarget = kMaxMarkTextBytes;

// None only when "content" is absent, not text, or carries the old-format prefix.
std::optional<conversation::MessageRow> decode_message_row(std::span<const pelkoro::Column> pairs,
                                                  std::int64_t fallback_time);

// The ctl_* columns as found (each absent when missing or not accepted).
struct ControlColumns {
  std::optional<std::uint8_t> kind;
  std::uint8_t sub = 0;
  std::optional<std::int64_t> ts;
  std::optional<base::Bytes> id;
  std::optional<conversation::Id32> nonce;
  std::optional<conversation::Id32> dev;
  std::optional<std::uint64_t> num;
  std::optional<std::uint32_t> tag;
  std::optional<std::uint8_t> set;
};
std::optional<conversation::ControlValue> decode_control_value(const ControlColumns& c);

// Packed marks: kind, start (u32 LE), length (u32 LE), target length (u16 LE),
// target. At most 32; a target past the end or not UTF-8 empties the whole list.
std::vector<conversation::RowMark> decode_row_marks(base::ByteView packed);

// One step of the link scan: the next mark from `pos` that is a web link over
// `content`, or none at the end.
std::optional<conversation::RowLink> next_link_mark(std::string_view content, std::span<const conversation::RowMark> marks,
                                           std::size_t& pos);
// Links by start, overlaps dropped (the earlier start, then the earlier mark,
// wins), at most 32.
std::vector<conversation::RowLink> collect_links(std::string_view content, std::span<const conversation::RowMark> marks);

// The copy of a row that history pages carry to sibling devices.
conversation::MessageRow history_copy_of_row(const conversation::MessageRow& row);

}  // namespace qorvat::storage
