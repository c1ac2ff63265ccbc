#include "qorvat/network/wire/chunk_frame.hpp"

#include "qorvat/network/wire/frame_fields.hpp"

namespace qorvat::network::wire {

namespace {

constexpr FieldSpec kChunkFields[] = {
    {"tok", FieldRule::token},
    {"hash", FieldRule::hash},
    {"idx", FieldRule::u32_low, false},
    {"data", FieldRule::data},
};

}  // namespace

std::expected<ChunkFrame, WireError> read_chunk_fields(std::string_view name, const Envelope& env) {
  auto v = read_fields(name, env.section.fields, kChunkFields);
  if (!v) return std::unexpected(std::move(v.error()));
  ChunkFrame out;
  out.tok = std::get<Key32>((*v)[0]);
  out.hash = std::get<Key32>((*v)[1]);
  if (const auto* idx = std::get_if<std::uint64_t>(&(*v)[2])) out.idx = static_cast<std::uint32_t>(*idx);
  out.data = std::move(std::get<base::Bytes>((*v)[3]));
  out.sender = env.sender;
  return out;
}

std::expected<ChunkFrame, WireError> parse_chunk_frame(std::string_view name, base::ByteView doc) {
  auto env = open_envelope(name, doc);
  if (!env) return std::unexpected(std::move(env.error()));
  return read_chunk_fields(name, *env);
}

}  // namespace qorvat::network::wire
