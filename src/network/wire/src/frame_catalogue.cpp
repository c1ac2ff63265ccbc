#include "qorvat/network/wire/frame_catalogue.hpp"

#include "qorvat/network/wire/chunk_frame.hpp"
#include "qorvat/network/wire/frame_fields.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::wire {

namespace {

using R = FieldRule;
constexpr bool kOptional = false;

// The frames' fields, in the order they are checked.
constexpr FieldSpec kHistReq[] = {{"tok", R::token}, {"before", R::time}, {"limit", R::u32}, {"rid", R::hash}};
constexpr FieldSpec kHistPage[] = {
    {"tok", R::token}, {"rid", R::hash}, {"ek", R::u64, kOptional}, {"skf", R::u64, kOptional}, {"data", R::data}};
constexpr FieldSpec kChainSync[] = {
    {"tok", R::token}, {"ek", R::u64, true, "chain_sync missing ek (pre-epoch build)"}, {"data", R::data}};
constexpr FieldSpec kCkptRoot[] = {{"ek", R::u64}, {"fe", R::u64}, {"data", R::data}};
constexpr FieldSpec kFocus[] = {{"tok", R::token}, {"osc", R::time}, {"act", R::u64}};
constexpr FieldSpec kTokOnly[] = {{"tok", R::token}};
constexpr FieldSpec kAttn[] = {{"osc", R::time}};
constexpr FieldSpec kChainPull[] = {{"tok", R::token}, {"era", R::u64, kOptional}, {"tag", R::u32_low, kOptional}};
constexpr FieldSpec kDepartReq[] = {{"t", R::integer_time, true, "t missing or mistyped"},
                                    {"cs", R::raw_bytes, true, "cs missing or mistyped"},
                                    {"it", R::u8_or_zero, kOptional},
                                    {"wc", R::raw32, kOptional}};
constexpr FieldSpec kCkptReq[] = {{"ek", R::u64}};
constexpr FieldSpec kCkptState[] = {{"ek", R::u64}, {"data", R::data}};
constexpr FieldSpec kTokHashData[] = {{"tok", R::token}, {"hash", R::hash}, {"data", R::data}};
constexpr FieldSpec kTokHash[] = {{"tok", R::token}, {"hash", R::hash}};
constexpr FieldSpec kAttachReq[] = {{"tok", R::token}, {"hash", R::hash}, {"want", R::hr_bytes, kOptional}};
constexpr FieldSpec kPigeonExtra[] = {{"sz", R::u64, kOptional}, {"snm", R::hb_hr_bytes, kOptional}};
constexpr FieldSpec kPigeonWant[] = {{"tok", R::token}, {"hash", R::hash}, {"want", R::u32_list}};
constexpr FieldSpec kPigeonAck[] = {{"tok", R::token}, {"hash", R::hash}, {"got", R::u32}, {"of", R::u32}};
constexpr FieldSpec kTokData[] = {{"tok", R::token}, {"data", R::data}};

// Reads the frame by its table and hands the fields to `make`.
template <class Make>
auto parse(std::string_view name, std::span<const FieldSpec> specs, base::ByteView doc, Make make)
    -> FrameResult<decltype(make(std::declval<FrameFields&>()))> {
  auto f = read_frame(name, specs, doc);
  if (!f) return std::unexpected(std::move(f.error()));
  return make(*f);
}

// A chunked frame whose idx must be present.
std::expected<std::pair<ChunkFrame, Envelope>, WireError> indexed_chunk(std::string_view name, base::ByteView doc) {
  auto env = open_envelope(name, doc);
  if (!env) return std::unexpected(std::move(env.error()));
  auto chunk = read_chunk_fields(name, *env);
  if (!chunk) return std::unexpected(std::move(chunk.error()));
  if (!chunk->idx) return std::unexpected(malformed(std::string(name) + " missing idx"));
  return std::pair{std::move(*chunk), std::move(*env)};
}

}  // namespace

FrameResult<HistReqFrame> parse_hist_req(base::ByteView doc) {
  return parse("hist_req", kHistReq, doc, [](FrameFields& f) {
    return HistReqFrame{f.key(0), f.key(3), f.ticks(1), header_ticks(f.envelope.header),
                        static_cast<std::uint32_t>(f.number(2)), f.envelope.sender};
  });
}

FrameResult<HistPageFrame> parse_hist_page(base::ByteView doc) {
  return parse("hist_page", kHistPage, doc, [](FrameFields& f) {
    return HistPageFrame{f.key(0), f.key(1), f.opt_number(2), f.opt_number(3), f.take_bytes(4), f.envelope.sender};
  });
}

FrameResult<ChainSyncFrame> parse_chain_sync(base::ByteView doc) {
  return parse("chain_sync", kChainSync, doc, [](FrameFields& f) {
    return ChainSyncFrame{f.key(0), f.number(1), f.take_bytes(2), f.envelope.sender};
  });
}

FrameResult<CkptRootFrame> parse_ckpt_root(base::ByteView doc) {
  return parse("ckpt_root", kCkptRoot, doc, [](FrameFields& f) {
    return CkptRootFrame{f.number(0), f.number(1), f.take_bytes(2), f.envelope.sender};
  });
}

FrameResult<FocusFrame> parse_focus(base::ByteView doc) {
  return parse("focus", kFocus, doc,
               [](FrameFields& f) { return FocusFrame{f.key(0), f.ticks(1), f.number(2) != 0, f.envelope.sender}; });
}

FrameResult<FriendKnockFrame> parse_friend_knock(base::ByteView doc) {
  return parse("friend_knock", kTokOnly, doc,
               [](FrameFields& f) { return FriendKnockFrame{f.key(0), f.envelope.sender}; });
}

FrameResult<AttnFrame> parse_attn(base::ByteView doc) {
  return parse("attn", kAttn, doc, [](FrameFields& f) { return AttnFrame{f.ticks(0), f.envelope.sender}; });
}

FrameResult<ChainPullFrame> parse_chain_pull(base::ByteView doc) {
  return parse("chain_pull", kChainPull, doc, [](FrameFields& f) {
    std::optional<std::uint32_t> tag;
    if (auto t = f.opt_number(2)) tag = static_cast<std::uint32_t>(*t);
    return ChainPullFrame{f.key(0), f.opt_number(1), tag, f.envelope.sender};
  });
}

FrameResult<ChainPullMissFrame> parse_chain_pull_miss(base::ByteView doc) {
  return parse("chain_pull_miss", kTokOnly, doc,
               [](FrameFields& f) { return ChainPullMissFrame{f.key(0), f.envelope.sender}; });
}

FrameResult<DepartReqFrame> parse_depart_req(base::ByteView doc) {
  return parse("depart_req", kDepartReq, doc, [](FrameFields& f) {
    return DepartReqFrame{f.ticks(0), f.take_bytes(1), static_cast<std::uint8_t>(f.opt_number(2).value_or(0)),
                          f.opt_key(3), f.envelope.sender};
  });
}

FrameResult<CkptReqFrame> parse_ckpt_req(base::ByteView doc) {
  return parse("ckpt_req", kCkptReq, doc, [](FrameFields& f) { return CkptReqFrame{f.number(0), f.envelope.sender}; });
}

FrameResult<CkptStateFrame> parse_ckpt_state(base::ByteView doc) {
  return parse("ckpt_state", kCkptState, doc,
               [](FrameFields& f) { return CkptStateFrame{f.number(0), f.take_bytes(1), f.envelope.sender}; });
}

FrameResult<AttachBlobFrame> parse_attach_blob(base::ByteView doc) {
  return parse("attach_blob", kTokHashData, doc, [](FrameFields& f) {
    return AttachBlobFrame{f.key(0), f.key(1), f.take_bytes(2), f.envelope.sender};
  });
}

FrameResult<AttachManifestFrame> parse_attach_manifest(base::ByteView doc) {
  auto c = parse_chunk_frame("attach_manifest", doc);
  if (!c) return std::unexpected(std::move(c.error()));
  return AttachManifestFrame{c->tok, c->hash, std::move(c->data), c->sender};
}

FrameResult<AttachChunkFrame> parse_attach_chunk(base::ByteView doc) {
  auto c = indexed_chunk("attach_chunk", doc);
  if (!c) return std::unexpected(std::move(c.error()));
  auto& chunk = c->first;
  return AttachChunkFrame{chunk.tok, chunk.hash, *chunk.idx, std::move(chunk.data), chunk.sender};
}

FrameResult<AttachHaveFrame> parse_attach_have(base::ByteView doc) {
  return parse("attach_have", kTokHash, doc,
               [](FrameFields& f) { return AttachHaveFrame{f.key(0), f.key(1), f.envelope.sender}; });
}

FrameResult<AttachReqFrame> parse_attach_req(base::ByteView doc) {
  return parse("attach_req", kAttachReq, doc, [](FrameFields& f) {
    return AttachReqFrame{f.key(0), f.key(1), f.take_opt_bytes(2), f.envelope.sender};
  });
}

// The chunk's "sz" and "snm" are read from the section the chunk reader verified:
// reading the same bytes again could not give another answer.
FrameResult<PigeonChunkFrame> parse_pigeon_chunk(base::ByteView doc) {
  auto c = indexed_chunk("pigeon_chunk", doc);
  if (!c) return std::unexpected(std::move(c.error()));
  auto& [chunk, env] = *c;
  auto extra = read_fields("pigeon_chunk", env.section.fields, kPigeonExtra);
  if (!extra) return std::unexpected(std::move(extra.error()));
  PigeonChunkFrame out{chunk.tok, chunk.hash, *chunk.idx, std::move(chunk.data), std::nullopt, std::nullopt,
                       chunk.sender};
  if (const auto* sz = std::get_if<std::uint64_t>(&(*extra)[0])) out.sz = *sz;
  if (auto* snm = std::get_if<base::Bytes>(&(*extra)[1])) out.snm = std::move(*snm);
  return out;
}

FrameResult<PigeonWantFrame> parse_pigeon_want(base::ByteView doc) {
  return parse("pigeon_want", kPigeonWant, doc, [](FrameFields& f) {
    return PigeonWantFrame{f.key(0), f.key(1), std::move(std::get<std::vector<std::uint32_t>>(f.values[2])),
                           f.envelope.sender};
  });
}

FrameResult<PigeonAckFrame> parse_pigeon_ack(base::ByteView doc) {
  return parse("pigeon_ack", kPigeonAck, doc, [](FrameFields& f) {
    return PigeonAckFrame{f.key(0), f.key(1), static_cast<std::uint32_t>(f.number(2)),
                          static_cast<std::uint32_t>(f.number(3)), f.envelope.sender};
  });
}

FrameResult<WfdCredFrame> parse_wfd_cred(base::ByteView doc) {
  return parse("wfd_cred", kTokData, doc,
               [](FrameFields& f) { return WfdCredFrame{f.key(0), f.take_bytes(1), f.envelope.sender}; });
}

FrameResult<ChainResetFrame> parse_chain_reset(base::ByteView doc) {
  return parse("chain_reset", kTokData, doc,
               [](FrameFields& f) { return ChainResetFrame{f.key(0), f.take_bytes(1), f.envelope.sender}; });
}

}  // namespace qorvat::network::wire
