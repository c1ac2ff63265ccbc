#pragma once
// The stored form of a conversation row: the names of its stored fields (the
// one table the writer here and decode_message_row both use), its fields in
// the order they are written, its packed marks and its 16-byte row key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "pelkoro/row.hpp"
#include "qorvat/conversation/message_row.hpp"

namespace qorvat::storage {

namespace row_field {
inline constexpr std::string_view content = "content";
inline constexpr std::string_view timestamp = "timestamp";
inline constexpr std::string_view is_outgoing = "is_outgoing";
inline constexpr std::string_view delivered = "delivered";
inline constexpr std::string_view content_hash = "content_hash";
inline constexpr std::string_view ack_hash = "ack_hash";
inline constexpr std::string_view unnotified = "unnotified";
inline constexpr std::string_view recovered = "recovered";
inline constexpr std::string_view deleted = "deleted";
inline constexpr std::string_view ref_kind = "ref_kind";
inline constexpr std::string_view ref_ts = "ref_ts";
inline constexpr std::string_view marks = "marks";
inline constexpr std::string_view wave_out = "wave_out";
inline constexpr std::string_view wave_secs = "wave_secs";
inline constexpr std::string_view wave_env = "wave_env";
inline constexpr std::string_view attach_kind = "attach_kind";
inline constexpr std::string_view attach_w = "attach_w";
inline constexpr std::string_view attach_h = "attach_h";
inline constexpr std::string_view attach_ph = "attach_ph";
inline constexpr std::string_view attach_pv = "attach_pv";
inline constexpr std::string_view star = "star";
inline constexpr std::string_view author = "author";
inline constexpr std::string_view ctl_kind = "ctl_kind";
inline constexpr std::string_view ctl_sub = "ctl_sub";
// The seven control items, in the order of the payload bytes.
inline constexpr std::array<std::string_view, 7> ctl_items = {"ctl_ts",  "ctl_id",  "ctl_nonce", "ctl_dev",
                                                              "ctl_num", "ctl_tag", "ctl_set"};
inline constexpr std::string_view file_role = "file_role";
inline constexpr std::string_view file_hash = "file_hash";
inline constexpr std::string_view file_name = "file_name";
inline constexpr std::string_view file_size = "file_size";
inline constexpr std::string_view file_head = "file_head";
}  // namespace row_field

// At most this many marks are stored, each text cut to at most this many bytes
// on a character boundary.
inline constexpr std::size_t kMaxStoredMarks = 32;
inline constexpr std::size_t kMaxMarkTextBytes = 2048;

// The row key: the time as a big-endian u64, then the first 8 bytes of the
// BLAKE3 hash of the row's payload bytes.
using RowKey = std::array<std::uint8_t, 16>;
RowKey message_row_key(const conversation::MessageRow& row);

// Per mark: kind, start (u32 LE), length (u32 LE), text length (u16 LE), text.
base::Bytes pack_row_marks(std::span<const conversation::RowMark> marks);

// The row's stored fields in writing order; absent fields are left out.
// Attachment fields are not written for a file row that has a file head.
pelkoro::Row stored_row_fields(const conversation::MessageRow& row);

}  // namespace qorvat::storage
