#pragma once
// The peer frames besides the datagram messages and the ceremony: history,
// chain synchronisation, checkpoints, focus and attention, knocks, departure
// requests, attachments, the sibling file drop and chain resets. Each parser
// opens the verified envelope (only a frame its sender's key signed is read),
// checks the section name and reads its fields by one table; every record holds
// the key that signed it.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qxd/signer.hpp"

namespace qorvat::network::wire {

#define WIRE_RECORD_EQ(T) friend bool operator==(const T&, const T&) = default

struct HistReqFrame {
  Key32 tok{}, rid{};
  std::int64_t before = 0;
  std::int64_t header_time = 0;  // the header's creation time; 0 when absent or floating
  std::uint32_t limit = 0;
  Key32 sender{};
  WIRE_RECORD_EQ(HistReqFrame);
};
struct HistPageFrame {
  Key32 tok{}, rid{};
  std::optional<std::uint64_t> ek, skf;
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(HistPageFrame);
};
struct ChainSyncFrame {
  Key32 tok{};
  std::uint64_t ek = 0;
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(ChainSyncFrame);
};
struct CkptRootFrame {
  std::uint64_t ek = 0, fe = 0;
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(CkptRootFrame);
};
struct FocusFrame {
  Key32 tok{};
  std::int64_t osc = 0;
  bool act = false;
  Key32 sender{};
  WIRE_RECORD_EQ(FocusFrame);
};
struct FriendKnockFrame {
  Key32 tok{};
  Key32 sender{};
  WIRE_RECORD_EQ(FriendKnockFrame);
};
struct AttnFrame {
  std::int64_t osc = 0;
  Key32 sender{};
  WIRE_RECORD_EQ(AttnFrame);
};
struct ChainPullFrame {
  Key32 tok{};
  std::optional<std::uint64_t> era;
  std::optional<std::uint32_t> tag;
  Key32 sender{};
  WIRE_RECORD_EQ(ChainPullFrame);
};
struct ChainPullMissFrame {
  Key32 tok{};
  Key32 sender{};
  WIRE_RECORD_EQ(ChainPullMissFrame);
};
struct DepartReqFrame {
  std::int64_t t = 0;
  base::Bytes cs;
  std::uint8_t it = 0;
  std::optional<Key32> wc;
  Key32 sender{};
  WIRE_RECORD_EQ(DepartReqFrame);
};
struct CkptReqFrame {
  std::uint64_t ek = 0;
  Key32 sender{};
  WIRE_RECORD_EQ(CkptReqFrame);
};
struct CkptStateFrame {
  std::uint64_t ek = 0;
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(CkptStateFrame);
};
struct AttachBlobFrame {
  Key32 tok{}, hash{};
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(AttachBlobFrame);
};
struct AttachManifestFrame {
  Key32 tok{}, hash{};
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(AttachManifestFrame);
};
struct AttachChunkFrame {
  Key32 tok{}, hash{};
  std::uint32_t idx = 0;
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(AttachChunkFrame);
};
struct AttachHaveFrame {
  Key32 tok{}, hash{};
  Key32 sender{};
  WIRE_RECORD_EQ(AttachHaveFrame);
};
struct AttachReqFrame {
  Key32 tok{}, hash{};
  std::optional<base::Bytes> want;
  Key32 sender{};
  WIRE_RECORD_EQ(AttachReqFrame);
};
struct PigeonChunkFrame {
  Key32 tok{}, hash{};
  std::uint32_t idx = 0;
  base::Bytes data;
  std::optional<std::uint64_t> sz;
  std::optional<base::Bytes> snm;
  Key32 sender{};
  WIRE_RECORD_EQ(PigeonChunkFrame);
};
struct PigeonWantFrame {
  Key32 tok{}, hash{};
  std::vector<std::uint32_t> want;
  Key32 sender{};
  WIRE_RECORD_EQ(PigeonWantFrame);
};
struct PigeonAckFrame {
  Key32 tok{}, hash{};
  std::uint32_t got = 0, of = 0;
  Key32 sender{};
  WIRE_RECORD_EQ(PigeonAckFrame);
};
struct WfdCredFrame {
  Key32 tok{};
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(WfdCredFrame);
};
struct ChainResetFrame {
  Key32 tok{};
  base::Bytes data;
  Key32 sender{};
  WIRE_RECORD_EQ(ChainResetFrame);
};

#undef WIRE_RECORD_EQ

template <class T>
using FrameResult = std::expected<T, WireError>;

// The frames our devices send each other (sibling frames): each builder writes
// its frame's fields by the table its parser reads, into one section named
// for the frame, with creation time `now` (e6 ticks), and signs it with
// `signer` (build_signed_frame: Ed25519, plus Falcon-512 when the signer's key
// set holds its key). Errors: "Failed to build {frame} QXD: {}" with the
// builder's text, or the signer's text unchanged.

FrameResult<HistReqFrame> parse_hist_req(base::ByteView doc);
// The request of up to `limit` rows older than `before`, created at `now` (e6 ticks).
std::expected<base::Bytes, std::string> build_hist_req(const Key32& tok, std::int64_t before, std::uint32_t limit,
                                                       const Key32& rid, std::int64_t now, const FrameSigner& signer);
FrameResult<HistPageFrame> parse_hist_page(base::ByteView doc);
// A sealed page answering `rid`: `ek` for a page sealed under a fleet epoch,
// `skf` the fingerprint of the key that sealed it.
std::expected<base::Bytes, std::string> build_hist_page(const Key32& tok, const Key32& rid,
                                                        std::optional<std::uint64_t> ek, std::uint64_t skf,
                                                        base::Bytes data, std::int64_t now, const FrameSigner& signer);
FrameResult<ChainSyncFrame> parse_chain_sync(base::ByteView doc);
// The signed "chain_sync": `tok` (hg), the fleet epoch as `ek` and the sealed
// chains as `data`, created at `now` (e6 ticks). A build failure reads "Failed
// to build chain_sync QXD: {}"; a signing failure is the signer's text.
std::expected<base::Bytes, std::string> build_chain_sync_frame(const Key32& tok, std::uint64_t ek, base::Bytes sealed,
                                                               std::int64_t now, const FrameSigner& signer);
FrameResult<CkptRootFrame> parse_ckpt_root(base::ByteView doc);
// The root hand-off: `ek`, `fe` and the sealed secret as `data`.
std::expected<base::Bytes, std::string> build_ckpt_root(std::uint64_t ek, std::uint64_t fe, base::Bytes sealed,
                                                        std::int64_t now, const FrameSigner& signer);
FrameResult<FocusFrame> parse_focus(base::ByteView doc);
// `tok`, `osc` (e6 ticks) and `act` (1 claims the clearer role, 0 gives it up).
std::expected<base::Bytes, std::string> build_focus_frame(const Key32& tok, std::int64_t osc, bool act,
                                                          std::int64_t now, const FrameSigner& signer);
FrameResult<FriendKnockFrame> parse_friend_knock(base::ByteView doc);
// The signed "friend_knock" carrying `tok`, created at `now` (e6 ticks), named
// and signed by `signer` with the ceremony egg plan (frame_signer.hpp). Errors:
// "Failed to build friend_knock QXD: {}", or the signer's text.
std::expected<base::Bytes, std::string> build_friend_knock(const Key32& tok, const Key32& signer,
                                                           std::span<const std::uint8_t, 32> seed, std::int64_t now,
                                                           const qxd::DeviceKeys* installed);
FrameResult<AttnFrame> parse_attn(base::ByteView doc);
// `osc`: the time of the claim to the attention ball (e6 ticks).
std::expected<base::Bytes, std::string> build_attn_frame(std::int64_t osc, std::int64_t now, const FrameSigner& signer);
FrameResult<ChainPullFrame> parse_chain_pull(base::ByteView doc);
// `era` and `tag` are written only when present.
std::expected<base::Bytes, std::string> build_chain_pull(const Key32& tok, std::optional<std::uint64_t> era,
                                                         std::optional<std::uint32_t> tag, std::int64_t now,
                                                         const FrameSigner& signer);
FrameResult<ChainPullMissFrame> parse_chain_pull_miss(base::ByteView doc);
std::expected<base::Bytes, std::string> build_chain_pull_miss(const Key32& tok, std::int64_t now,
                                                              const FrameSigner& signer);
FrameResult<DepartReqFrame> parse_depart_req(base::ByteView doc);
FrameResult<CkptReqFrame> parse_ckpt_req(base::ByteView doc);
std::expected<base::Bytes, std::string> build_ckpt_req(std::uint64_t ek, std::int64_t now, const FrameSigner& signer);
FrameResult<CkptStateFrame> parse_ckpt_state(base::ByteView doc);
std::expected<base::Bytes, std::string> build_ckpt_state(std::uint64_t ek, base::Bytes data, std::int64_t now,
                                                         const FrameSigner& signer);
FrameResult<AttachBlobFrame> parse_attach_blob(base::ByteView doc);
FrameResult<AttachManifestFrame> parse_attach_manifest(base::ByteView doc);
FrameResult<AttachChunkFrame> parse_attach_chunk(base::ByteView doc);
// The frames that move a blob (`hash`, its content hash) of conversation `tok`:
// the whole blob sealed, its manifest sealed, or chunk `idx` sealed. Errors:
// "Failed to build attach_blob QXD: {}" (and the like), or the signer's text.
std::expected<base::Bytes, std::string> build_attach_blob_frame(const Key32& tok, const Key32& hash, base::Bytes sealed,
                                                                std::int64_t now, const FrameSigner& signer);
std::expected<base::Bytes, std::string> build_attach_manifest_frame(const Key32& tok, const Key32& hash,
                                                                    base::Bytes sealed, std::int64_t now,
                                                                    const FrameSigner& signer);
std::expected<base::Bytes, std::string> build_attach_chunk_frame(const Key32& tok, const Key32& hash, std::uint32_t idx,
                                                                 base::Bytes sealed, std::int64_t now,
                                                                 const FrameSigner& signer);
// The ask for blob `hash`; `want`, when given, is the bitmap of the chunks still
// missing (bit i mod 8 of byte i / 8 for chunk i), written as hR.
std::expected<base::Bytes, std::string> build_attach_req(const Key32& tok, const Key32& hash,
                                                         std::optional<base::Bytes> want, std::int64_t now,
                                                         const FrameSigner& signer);
FrameResult<AttachHaveFrame> parse_attach_have(base::ByteView doc);
// The confirmation that this device holds the blob `hash` of conversation `tok` whole.
std::expected<base::Bytes, std::string> build_attach_have(const Key32& tok, const Key32& hash, std::int64_t now,
                                                          const FrameSigner& signer);
FrameResult<AttachReqFrame> parse_attach_req(base::ByteView doc);
FrameResult<PigeonChunkFrame> parse_pigeon_chunk(base::ByteView doc);
FrameResult<PigeonWantFrame> parse_pigeon_want(base::ByteView doc);
FrameResult<PigeonAckFrame> parse_pigeon_ack(base::ByteView doc);
// The sibling frames of a pigeon (`hash`, the file's content hash) to the
// sibling whose party key is `tok`. A chunk: slot `idx` sealed, the file's
// size `sz`, its name sealed when given (written as hR).
std::expected<base::Bytes, std::string> build_pigeon_chunk(const Key32& tok, const Key32& hash, std::uint32_t idx,
                                                           base::Bytes sealed, std::uint64_t sz,
                                                           std::optional<base::Bytes> sealed_name, std::int64_t now,
                                                           const FrameSigner& signer);
// The slots the host lacks, in the order given, as the values of one field.
std::expected<base::Bytes, std::string> build_pigeon_want(const Key32& tok, const Key32& hash,
                                                          std::span<const std::uint32_t> want, std::int64_t now,
                                                          const FrameSigner& signer);
// How many of the pigeon's `of` slots the host holds.
std::expected<base::Bytes, std::string> build_pigeon_ack_frame(const Key32& tok, const Key32& hash, std::uint32_t got,
                                                               std::uint32_t of, std::int64_t now,
                                                               const FrameSigner& signer);
FrameResult<WfdCredFrame> parse_wfd_cred(base::ByteView doc);
FrameResult<ChainResetFrame> parse_chain_reset(base::ByteView doc);
// `tok`: the token of the rebuilt chains; `data`: the sealed reset nonce.
std::expected<base::Bytes, std::string> build_chain_reset_frame(const Key32& tok, base::Bytes data, std::int64_t now,
                                                                const FrameSigner& signer);

}  // namespace qorvat::network::wire
