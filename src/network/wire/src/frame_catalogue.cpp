#include "qorvat/network/wire/frame_catalogue.hpp"

#include "qorvat/network/wire/chunk_frame.hpp"
#include "qorvat/network/wire/frame_record.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "base/format.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::wire {

namespace {

using namespace frame_codecs;
template <class Frame>
using Rules = qxd::FieldRule<Frame>;

// The frames' fields, in the order they are checked.
constexpr Rules<HistReqFrame> kHistReq[] = {
    built_frame_rule<&HistReqFrame::tok, Token>("tok"), built_frame_rule<&HistReqFrame::before, E6Time>("before"),
    built_frame_rule<&HistReqFrame::limit, U32>("limit"), built_frame_rule<&HistReqFrame::rid, Hash>("rid")};
constexpr Rules<HistPageFrame> kHistPage[] = {built_frame_rule<&HistPageFrame::tok, Token>("tok"),
                                              built_frame_rule<&HistPageFrame::rid, Hash>("rid"),
                                              built_frame_rule<&HistPageFrame::ek, U64>("ek", kOptionalField),
                                              built_frame_rule<&HistPageFrame::skf, U64>("skf", kOptionalField),
                                              built_frame_rule<&HistPageFrame::data, Data>("data")};
constexpr Rules<ChainSyncFrame> kChainSync[] = {built_frame_rule<&ChainSyncFrame::tok, Token>("tok"),
                                                built_frame_rule<&ChainSyncFrame::ek, U64>("ek"),
                                                built_frame_rule<&ChainSyncFrame::data, Data>("data")};
std::string chain_sync_fault(const qxd::RecordFault& f) {
  if (f.field == "ek") return "chain_sync missing ek (pre-epoch build)";
  return base::format("chain_sync missing {}", f.field);
}
constexpr Rules<CkptRootFrame> kCkptRoot[] = {built_frame_rule<&CkptRootFrame::ek, U64>("ek"),
                                              built_frame_rule<&CkptRootFrame::fe, U64>("fe"),
                                              built_frame_rule<&CkptRootFrame::data, Data>("data")};
constexpr Rules<FocusFrame> kFocus[] = {built_frame_rule<&FocusFrame::tok, Token>("tok"),
                                        built_frame_rule<&FocusFrame::osc, E6Time>("osc"),
                                        built_frame_rule<&FocusFrame::act, Flag>("act")};
constexpr Rules<FriendKnockFrame> kFriendKnock[] = {built_frame_rule<&FriendKnockFrame::tok, Token>("tok")};
constexpr Rules<AttnFrame> kAttn[] = {built_frame_rule<&AttnFrame::osc, E6Time>("osc")};
constexpr Rules<ChainPullFrame> kChainPull[] = {built_frame_rule<&ChainPullFrame::tok, Token>("tok"),
                                                built_frame_rule<&ChainPullFrame::era, U64>("era", kOptionalField),
                                                built_frame_rule<&ChainPullFrame::tag, U32>("tag", kOptionalField)};
constexpr Rules<ChainPullMissFrame> kChainPullMiss[] = {built_frame_rule<&ChainPullMissFrame::tok, Token>("tok")};
constexpr Rules<DepartReqFrame> kDepartReq[] = {frame_rule<&DepartReqFrame::t, IntegerTime>("t"),
                                                frame_rule<&DepartReqFrame::cs, RawBytes>("cs"),
                                                frame_rule<&DepartReqFrame::it, U8OrZero>("it", kOptionalField),
                                                frame_rule<&DepartReqFrame::wc, Raw32>("wc", kOptionalField)};
std::string depart_req_fault(const qxd::RecordFault& f) { return base::format("{} missing or mistyped", f.field); }
constexpr Rules<CkptReqFrame> kCkptReq[] = {built_frame_rule<&CkptReqFrame::ek, U64>("ek")};
constexpr Rules<CkptStateFrame> kCkptState[] = {built_frame_rule<&CkptStateFrame::ek, U64>("ek"),
                                                built_frame_rule<&CkptStateFrame::data, Data>("data")};
constexpr Rules<AttachBlobFrame> kAttachBlob[] = {built_frame_rule<&AttachBlobFrame::tok, Token>("tok"),
                                                  built_frame_rule<&AttachBlobFrame::hash, Hash>("hash"),
                                                  built_frame_rule<&AttachBlobFrame::data, Data>("data")};
constexpr Rules<AttachManifestFrame> kAttachManifestOut[] = {
    built_frame_rule<&AttachManifestFrame::tok, Token>("tok"), built_frame_rule<&AttachManifestFrame::hash, Hash>("hash"),
    built_frame_rule<&AttachManifestFrame::data, Data>("data")};
// The chunked frames: idx is checked after the other fields, and written before data.
constexpr Rules<AttachChunkFrame> kAttachChunk[] = {
    frame_rule<&AttachChunkFrame::tok, Token>("tok"), frame_rule<&AttachChunkFrame::hash, Hash>("hash"),
    frame_rule<&AttachChunkFrame::data, Data>("data"), frame_rule<&AttachChunkFrame::idx, U32>("idx")};
constexpr Rules<AttachChunkFrame> kAttachChunkOut[] = {
    built_frame_rule<&AttachChunkFrame::tok, Token>("tok"), built_frame_rule<&AttachChunkFrame::hash, Hash>("hash"),
    built_frame_rule<&AttachChunkFrame::idx, U32>("idx"), built_frame_rule<&AttachChunkFrame::data, Data>("data")};
constexpr Rules<PigeonChunkFrame> kPigeonChunk[] = {
    built_frame_rule<&PigeonChunkFrame::tok, Token>("tok"),  built_frame_rule<&PigeonChunkFrame::hash, Hash>("hash"),
    built_frame_rule<&PigeonChunkFrame::data, Data>("data"), built_frame_rule<&PigeonChunkFrame::idx, U32>("idx"),
    built_frame_rule<&PigeonChunkFrame::sz, U64>("sz", kOptionalField),
    built_frame_rule<&PigeonChunkFrame::snm, HbHrBytes>("snm", kOptionalField)};
constexpr Rules<AttachHaveFrame> kAttachHave[] = {built_frame_rule<&AttachHaveFrame::tok, Token>("tok"),
                                                  built_frame_rule<&AttachHaveFrame::hash, Hash>("hash")};
constexpr Rules<AttachReqFrame> kAttachReq[] = {built_frame_rule<&AttachReqFrame::tok, Token>("tok"),
                                                built_frame_rule<&AttachReqFrame::hash, Hash>("hash"),
                                                built_frame_rule<&AttachReqFrame::want, HrBytes>("want", kOptionalField)};
// Every wanted slot is one value of the one "want" field.
constexpr Rules<PigeonWantFrame> kPigeonWant[] = {
    built_frame_rule<&PigeonWantFrame::tok, Token>("tok"), built_frame_rule<&PigeonWantFrame::hash, Hash>("hash"),
    qxd::repeated_values_rule<PigeonWantFrame>(
        "want", kOptionalField,
        [](const qxd::FieldView& f, PigeonWantFrame& r) -> std::expected<void, qxd::ValueFault> {
          append_u32s(f, r.want);
          return {};
        },
        [](const PigeonWantFrame& r, std::string_view name, std::vector<qxd::FieldValues>& out) {
          if (r.want.empty()) return;
          qxd::FieldValues& f = out.emplace_back(qxd::FieldValues{name, {}});
          f.values.reserve(r.want.size());
          for (std::uint32_t slot : r.want) f.values.push_back(U32::write(slot));
        })};
constexpr Rules<PigeonAckFrame> kPigeonAck[] = {
    built_frame_rule<&PigeonAckFrame::tok, Token>("tok"), built_frame_rule<&PigeonAckFrame::hash, Hash>("hash"),
    built_frame_rule<&PigeonAckFrame::got, U32>("got"), built_frame_rule<&PigeonAckFrame::of, U32>("of")};
constexpr Rules<WfdCredFrame> kWfdCred[] = {frame_rule<&WfdCredFrame::tok, Token>("tok"),
                                            frame_rule<&WfdCredFrame::data, Data>("data")};
constexpr Rules<ChainResetFrame> kChainReset[] = {built_frame_rule<&ChainResetFrame::tok, Token>("tok"),
                                                  built_frame_rule<&ChainResetFrame::data, Data>("data")};

// Reads the frame by its table; the frame holds the key that signed it.
template <class Frame>
FrameResult<Frame> parse(std::string_view name, std::span<const Rules<Frame>> rules, base::ByteView doc,
                         std::string (*describe)(const qxd::RecordFault&) = nullptr) {
  Frame out;
  auto head = read_frame_record(name, qxd::RecordTable<Frame>{rules, describe}, doc, out);
  if (!head) return std::unexpected(std::move(head.error()));
  out.sender = head->sender;
  if constexpr (requires { out.header_time; }) out.header_time = header_ticks(head->header);
  return out;
}

// The one envelope of a sibling frame: the frame's fields by its table in one
// section named `name`, created at `now`, signed by `signer`.
template <class Frame>
std::expected<base::Bytes, std::string> build(std::string_view name, std::span<const Rules<Frame>> rules,
                                              const Frame& frame, std::int64_t now, const FrameSigner& signer) {
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(now)));
  builder.add_section_fields(name, qxd::encode_record_fields(qxd::RecordTable<Frame>{rules}, frame));
  return build_signed_frame(builder, signer, name);
}

// The same for a frame with a field of several values.
template <class Frame>
std::expected<base::Bytes, std::string> build_with_values(std::string_view name, std::span<const Rules<Frame>> rules,
                                                          const Frame& frame, std::int64_t now,
                                                          const FrameSigner& signer) {
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(now)));
  qxd::QxdSection section{std::string(name)};
  for (auto& f : qxd::encode_record_field_values(qxd::RecordTable<Frame>{rules}, frame)) {
    section.add_field(f.name, std::move(f.values));
  }
  builder.add_section(std::move(section));
  return build_signed_frame(builder, signer, name);
}

}  // namespace

std::expected<base::Bytes, std::string> build_hist_req(const Key32& tok, std::int64_t before, std::uint32_t limit,
                                                       const Key32& rid, std::int64_t now, const FrameSigner& signer) {
  HistReqFrame f;
  f.tok = tok;
  f.before = before;
  f.limit = limit;
  f.rid = rid;
  return build<HistReqFrame>("hist_req", kHistReq, f, now, signer);
}

std::expected<base::Bytes, std::string> build_hist_page(const Key32& tok, const Key32& rid,
                                                        std::optional<std::uint64_t> ek, std::uint64_t skf,
                                                        base::Bytes data, std::int64_t now, const FrameSigner& signer) {
  HistPageFrame f;
  f.tok = tok;
  f.rid = rid;
  f.ek = ek;
  f.skf = skf;
  f.data = std::move(data);
  return build<HistPageFrame>("hist_page", kHistPage, f, now, signer);
}

std::expected<base::Bytes, std::string> build_chain_pull(const Key32& tok, std::optional<std::uint64_t> era,
                                                         std::optional<std::uint32_t> tag, std::int64_t now,
                                                         const FrameSigner& signer) {
  ChainPullFrame f;
  f.tok = tok;
  f.era = era;
  f.tag = tag;
  return build<ChainPullFrame>("chain_pull", kChainPull, f, now, signer);
}

std::expected<base::Bytes, std::string> build_chain_pull_miss(const Key32& tok, std::int64_t now,
                                                              const FrameSigner& signer) {
  ChainPullMissFrame f;
  f.tok = tok;
  return build<ChainPullMissFrame>("chain_pull_miss", kChainPullMiss, f, now, signer);
}

std::expected<base::Bytes, std::string> build_ckpt_req(std::uint64_t ek, std::int64_t now, const FrameSigner& signer) {
  CkptReqFrame f;
  f.ek = ek;
  return build<CkptReqFrame>("ckpt_req", kCkptReq, f, now, signer);
}

std::expected<base::Bytes, std::string> build_ckpt_state(std::uint64_t ek, base::Bytes data, std::int64_t now,
                                                         const FrameSigner& signer) {
  CkptStateFrame f;
  f.ek = ek;
  f.data = std::move(data);
  return build<CkptStateFrame>("ckpt_state", kCkptState, f, now, signer);
}

std::expected<base::Bytes, std::string> build_attn_frame(std::int64_t osc, std::int64_t now, const FrameSigner& signer) {
  AttnFrame f;
  f.osc = osc;
  return build<AttnFrame>("attn", kAttn, f, now, signer);
}

std::expected<base::Bytes, std::string> build_chain_reset_frame(const Key32& tok, base::Bytes data, std::int64_t now,
                                                                const FrameSigner& signer) {
  ChainResetFrame f;
  f.tok = tok;
  f.data = std::move(data);
  return build<ChainResetFrame>("chain_reset", kChainReset, f, now, signer);
}

FrameResult<HistReqFrame> parse_hist_req(base::ByteView doc) {
  return parse<HistReqFrame>("hist_req", kHistReq, doc);
}

FrameResult<HistPageFrame> parse_hist_page(base::ByteView doc) {
  return parse<HistPageFrame>("hist_page", kHistPage, doc);
}

FrameResult<ChainSyncFrame> parse_chain_sync(base::ByteView doc) {
  return parse<ChainSyncFrame>("chain_sync", kChainSync, doc, &chain_sync_fault);
}

std::expected<base::Bytes, std::string> build_chain_sync_frame(const Key32& tok, std::uint64_t ek, base::Bytes sealed,
                                                               std::int64_t now, const FrameSigner& signer) {
  ChainSyncFrame f;
  f.tok = tok;
  f.ek = ek;
  f.data = std::move(sealed);
  return build<ChainSyncFrame>("chain_sync", kChainSync, f, now, signer);
}

FrameResult<CkptRootFrame> parse_ckpt_root(base::ByteView doc) {
  return parse<CkptRootFrame>("ckpt_root", kCkptRoot, doc);
}

std::expected<base::Bytes, std::string> build_ckpt_root(std::uint64_t ek, std::uint64_t fe, base::Bytes sealed,
                                                        std::int64_t now, const FrameSigner& signer) {
  CkptRootFrame f;
  f.ek = ek;
  f.fe = fe;
  f.data = std::move(sealed);
  return build<CkptRootFrame>("ckpt_root", kCkptRoot, f, now, signer);
}

FrameResult<FocusFrame> parse_focus(base::ByteView doc) { return parse<FocusFrame>("focus", kFocus, doc); }

std::expected<base::Bytes, std::string> build_focus_frame(const Key32& tok, std::int64_t osc, bool act,
                                                          std::int64_t now, const FrameSigner& signer) {
  FocusFrame focus;
  focus.tok = tok;
  focus.osc = osc;
  focus.act = act;
  return build<FocusFrame>("focus", kFocus, focus, now, signer);
}

FrameResult<FriendKnockFrame> parse_friend_knock(base::ByteView doc) {
  return parse<FriendKnockFrame>("friend_knock", kFriendKnock, doc);
}

std::expected<base::Bytes, std::string> build_friend_knock(const Key32& tok, const Key32& signer,
                                                           std::span<const std::uint8_t, 32> seed, std::int64_t now,
                                                           const qxd::DeviceKeys* installed) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(now)));
  FriendKnockFrame knock;
  knock.tok = tok;
  b.add_section_fields("friend_knock", qxd::encode_record_fields(qxd::RecordTable<FriendKnockFrame>{kFriendKnock}, knock));
  return build_ceremony_frame(b, "friend_knock", signer, seed, installed);
}

FrameResult<AttnFrame> parse_attn(base::ByteView doc) { return parse<AttnFrame>("attn", kAttn, doc); }

FrameResult<ChainPullFrame> parse_chain_pull(base::ByteView doc) {
  return parse<ChainPullFrame>("chain_pull", kChainPull, doc);
}

FrameResult<ChainPullMissFrame> parse_chain_pull_miss(base::ByteView doc) {
  return parse<ChainPullMissFrame>("chain_pull_miss", kChainPullMiss, doc);
}

FrameResult<DepartReqFrame> parse_depart_req(base::ByteView doc) {
  return parse<DepartReqFrame>("depart_req", kDepartReq, doc, &depart_req_fault);
}

FrameResult<CkptReqFrame> parse_ckpt_req(base::ByteView doc) {
  return parse<CkptReqFrame>("ckpt_req", kCkptReq, doc);
}

FrameResult<CkptStateFrame> parse_ckpt_state(base::ByteView doc) {
  return parse<CkptStateFrame>("ckpt_state", kCkptState, doc);
}

FrameResult<AttachBlobFrame> parse_attach_blob(base::ByteView doc) {
  return parse<AttachBlobFrame>("attach_blob", kAttachBlob, doc);
}

std::expected<base::Bytes, std::string> build_attach_blob_frame(const Key32& tok, const Key32& hash, base::Bytes sealed,
                                                                std::int64_t now, const FrameSigner& signer) {
  AttachBlobFrame f;
  f.tok = tok;
  f.hash = hash;
  f.data = std::move(sealed);
  return build<AttachBlobFrame>("attach_blob", kAttachBlob, f, now, signer);
}

std::expected<base::Bytes, std::string> build_attach_manifest_frame(const Key32& tok, const Key32& hash,
                                                                    base::Bytes sealed, std::int64_t now,
                                                                    const FrameSigner& signer) {
  AttachManifestFrame f;
  f.tok = tok;
  f.hash = hash;
  f.data = std::move(sealed);
  return build<AttachManifestFrame>("attach_manifest", kAttachManifestOut, f, now, signer);
}

std::expected<base::Bytes, std::string> build_attach_chunk_frame(const Key32& tok, const Key32& hash, std::uint32_t idx,
                                                                 base::Bytes sealed, std::int64_t now,
                                                                 const FrameSigner& signer) {
  AttachChunkFrame f;
  f.tok = tok;
  f.hash = hash;
  f.idx = idx;
  f.data = std::move(sealed);
  return build<AttachChunkFrame>("attach_chunk", kAttachChunkOut, f, now, signer);
}

std::expected<base::Bytes, std::string> build_attach_req(const Key32& tok, const Key32& hash,
                                                         std::optional<base::Bytes> want, std::int64_t now,
                                                         const FrameSigner& signer) {
  AttachReqFrame f;
  f.tok = tok;
  f.hash = hash;
  f.want = std::move(want);
  return build<AttachReqFrame>("attach_req", kAttachReq, f, now, signer);
}

FrameResult<AttachManifestFrame> parse_attach_manifest(base::ByteView doc) {
  auto c = parse_chunk_frame("attach_manifest", doc);
  if (!c) return std::unexpected(std::move(c.error()));
  return AttachManifestFrame{c->tok, c->hash, std::move(c->data), c->sender};
}

FrameResult<AttachChunkFrame> parse_attach_chunk(base::ByteView doc) {
  return parse<AttachChunkFrame>("attach_chunk", kAttachChunk, doc);
}

FrameResult<AttachHaveFrame> parse_attach_have(base::ByteView doc) {
  return parse<AttachHaveFrame>("attach_have", kAttachHave, doc);
}

std::expected<base::Bytes, std::string> build_attach_have(const Key32& tok, const Key32& hash, std::int64_t now,
                                                          const FrameSigner& signer) {
  AttachHaveFrame f;
  f.tok = tok;
  f.hash = hash;
  return build<AttachHaveFrame>("attach_have", kAttachHave, f, now, signer);
}

FrameResult<AttachReqFrame> parse_attach_req(base::ByteView doc) {
  return parse<AttachReqFrame>("attach_req", kAttachReq, doc);
}

FrameResult<PigeonChunkFrame> parse_pigeon_chunk(base::ByteView doc) {
  return parse<PigeonChunkFrame>("pigeon_chunk", kPigeonChunk, doc);
}

FrameResult<PigeonWantFrame> parse_pigeon_want(base::ByteView doc) {
  return parse<PigeonWantFrame>("pigeon_want", kPigeonWant, doc);
}

FrameResult<PigeonAckFrame> parse_pigeon_ack(base::ByteView doc) {
  return parse<PigeonAckFrame>("pigeon_ack", kPigeonAck, doc);
}

std::expected<base::Bytes, std::string> build_pigeon_chunk(const Key32& tok, const Key32& hash, std::uint32_t idx,
                                                           base::Bytes sealed, std::uint64_t sz,
                                                           std::optional<base::Bytes> sealed_name, std::int64_t now,
                                                           const FrameSigner& signer) {
  PigeonChunkFrame f;
  f.tok = tok;
  f.hash = hash;
  f.idx = idx;
  f.data = std::move(sealed);
  f.sz = sz;
  f.snm = std::move(sealed_name);
  return build<PigeonChunkFrame>("pigeon_chunk", kPigeonChunk, f, now, signer);
}

std::expected<base::Bytes, std::string> build_pigeon_want(const Key32& tok, const Key32& hash,
                                                          std::span<const std::uint32_t> want, std::int64_t now,
                                                          const FrameSigner& signer) {
  PigeonWantFrame f;
  f.tok = tok;
  f.hash = hash;
  f.want.assign(want.begin(), want.end());
  return build_with_values<PigeonWantFrame>("pigeon_want", kPigeonWant, f, now, signer);
}

std::expected<base::Bytes, std::string> build_pigeon_ack_frame(const Key32& tok, const Key32& hash, std::uint32_t got,
                                                               std::uint32_t of, std::int64_t now,
                                                               const FrameSigner& signer) {
  PigeonAckFrame f;
  f.tok = tok;
  f.hash = hash;
  f.got = got;
  f.of = of;
  return build<PigeonAckFrame>("pigeon_ack", kPigeonAck, f, now, signer);
}

FrameResult<WfdCredFrame> parse_wfd_cred(base::ByteView doc) { return parse<WfdCredFrame>("wfd_cred", kWfdCred, doc); }

FrameResult<ChainResetFrame> parse_chain_reset(base::ByteView doc) {
  return parse<ChainResetFrame>("chain_reset", kChainReset, doc);
}

}  // namespace qorvat::network::wire
