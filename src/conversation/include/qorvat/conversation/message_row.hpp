#pragma once
// MessageRow: one row of a conversation (a message, call, file, attachment or
// control event), and the small records it is made of.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/conversation/control_value.hpp"

namespace qorvat::conversation {

// A marked stretch of the content; kind 1 marks a link.
struct RowMark {
  std::uint8_t kind = 0;
  std::uint32_t start = 0;
  std::uint32_t len = 0;
  std::string text;
  friend bool operator==(const RowMark&, const RowMark&) = default;
};

// A mark that is a web link.
struct RowLink {
  std::string target;
  std::uint32_t start = 0;
  std::uint32_t len = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const RowLink&, const RowLink&) = default;
};

// The file a file row carries (its hashed payload).
struct RowFile {
  std::uint8_t file_role = 0;
  Id32 file_hash{};
  std::uint64_t file_size = 0;
  std::string file_name;
  std::optional<Id32> file_head;
  friend bool operator==(const RowFile&, const RowFile&) = default;
};

struct RowAttachment {
  std::uint8_t attach_kind = 0;
  // Known dimensions: both present and neither 0.
  std::optional<std::uint32_t> attach_w;
  std::optional<std::uint32_t> attach_h;
  std::optional<Id32> attach_ph;
  // The hash of the document the preview comes as, when it comes as one. Held
  // in memory only: no stored or sent field carries it.
  std::optional<Id32> attach_pd;
  friend bool operator==(const RowAttachment&, const RowAttachment&) = default;
};

// 2 when the preview comes as a document, 1 with known dimensions, else 0.
inline std::uint8_t dimensions_tag(const RowAttachment& a) noexcept {
  if (a.attach_pd) return 2;
  return a.attach_w && a.attach_h ? 1 : 0;
}

struct MessageRow {
  std::string content;
  std::int64_t timestamp = 0;  // OrvenTime ticks
  bool is_outgoing = false;
  bool delivered = false;
  bool replicated = false;  // a sibling device holds the row (in memory only)
  bool recovered = false;
  bool deleted = false;
  bool notified = false;
  std::optional<Id32> ack_hash;
  std::int64_t star = 0;  // 0: never starred
  std::optional<Id32> author;
  std::uint8_t ref_kind = 0;  // 0: refers to no row
  std::int64_t ref_ts = 0;
  std::vector<RowMark> marks;
  std::vector<RowLink> links;
  std::uint8_t wave_out = 0;  // 0: not a call row
  std::uint32_t wave_secs = 0;
  base::Bytes wave_env;
  std::optional<RowAttachment> attachment;
  base::Bytes attach_pv;
  std::optional<RowFile> file;
  std::optional<ControlValue> control;

  // Working state of the conversation code, never stored.
  std::optional<std::uint64_t> stream_end;
  std::uint64_t stream_seq = 0;
  base::Bytes scratch;
  // A sibling's page showed the row as sent by our side there too.
  bool sibling_outgoing = false;
  // The text is not final yet (the row is still being settled); screens show a
  // placeholder in its place.
  bool unsettled = false;
  // One of our other devices reported holding the conversation's rows as we do.
  bool fleet_held = false;

  MessageRow clone() const { return *this; }
  friend bool operator==(const MessageRow&, const MessageRow&) = default;
};

// A bridge output row's exit status, which `stream_end` holds (as the bits of
// the signed value); present once the command it answers is final.
inline std::optional<std::int64_t> exit_status(const MessageRow& row) {
  if (!row.stream_end) return std::nullopt;
  return static_cast<std::int64_t>(*row.stream_end);
}
inline void set_exit_status(MessageRow& row, std::int64_t status) {
  row.stream_end = static_cast<std::uint64_t>(status);
}

// The bytes that name a file row: FF 02, role + 1, the 32-byte hash, the size
// as 8 bytes little-endian, then the name's bytes.
base::Bytes encode_hashed_blob_payload(const RowFile& file);

}  // namespace qorvat::conversation
