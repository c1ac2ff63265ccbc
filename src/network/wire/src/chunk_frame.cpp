/*
 * Reads chunk frames in two ways that share one field table: from a whole document, or from a
 * section body at a known offset. Both return a ChunkFrame or a WireError.
 */
#include "qorvat/network/wire/chunk_frame.hpp"

#include "qorvat/network/wire/frame_record.hpp"

namespace qorvat::network::wire {

namespace {

using namespace frame_codecs;

constexpr qxd::FieldRule<ChunkFrame> kChunkFields[] = {
    frame_rule<&ChunkFrame::tok, Token>("tok"),
    frame_rule<&ChunkFrame::hash, Hash>("hash"),
    frame_rule<&ChunkFrame::idx, U32>("idx", kOptionalField),
    frame_rule<&ChunkFrame::data, Data>("data"),
};
constexpr qxd::RecordTable<ChunkFrame> kChunkTable{kChunkFields};

}  // namespace

// Starts at body_at and sees no header, so sender isn't set here; parse_chunk_frame takes it from
// the frame's head.
std::expected<ChunkFrame, WireError> read_chunk_body(std::string_view name, base::ByteView doc, std::size_t body_at) {
  auto cursor = qxd::SectionCursor::open(doc, body_at);
  if (!cursor) return std::unexpected(frame_detail::body_error(std::move(cursor.error())));
  ChunkFrame out;
  auto read = qxd::read_record_fields(kChunkTable, *cursor, out);
  if (read) return out;
  // The error holds either a text about the body or a RecordFault about a field, which is why
  // std::get below can't throw once the text is ruled out.
  if (auto* body = std::get_if<std::string>(&read.error())) return std::unexpected(frame_detail::body_error(*body));
  return std::unexpected(frame_detail::missing_field(name, std::get<qxd::RecordFault>(read.error()), nullptr));
}

std::expected<ChunkFrame, WireError> parse_chunk_frame(std::string_view name, base::ByteView doc) {
  ChunkFrame out;
  auto head = read_frame_record(name, kChunkTable, doc, out);
  if (!head) return std::unexpected(std::move(head.error()));
  out.sender = head->sender;
  return out;
}

}  // namespace qorvat::network::wire
