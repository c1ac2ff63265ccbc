#pragma once
// Everything the network thread learns reaches the UI thread as one
// StatusUpdate: a closed set of 42 event kinds in a fixed order (the drain names
// an event by its position), each owning its bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/lan_discovery.hpp"

namespace qorvat::network::status {

using wire::Key32;
using wire::Sig64;

// One row of a pong tail's "sync" field, passed through uninterpreted.
struct SyncRecord {
  Key32 tok{};
  std::uint64_t time = 0;
  std::uint32_t number = 0;
  Key32 hash{};
  std::vector<std::pair<Key32, std::uint64_t>> lane_heads;  // (head, time)
  std::uint32_t era_tag = 0;                                // 0: no era
  std::uint64_t era = 0;
  friend bool operator==(const SyncRecord&, const SyncRecord&) = default;
};

// The fields a pong's sealed tail carries, as the Online event holds them.
struct PongTail {
  std::optional<std::uint64_t> ftip;
  std::vector<SyncRecord> sync;
  std::vector<Key32> lockd;
  std::optional<base::Bytes> name;
  std::optional<base::Bytes> abt;
  std::optional<std::uint8_t> brd;
  std::optional<Sig64> apin;
  friend bool operator==(const PongTail&, const PongTail&) = default;
};

// One transfer in progress as the command loop reports it.
struct TransferProgress {
  SocketAddr peer;
  std::uint32_t done = 0;   // packets acknowledged (outbound) or received (inbound)
  std::uint32_t total = 0;  // packets in the transfer
  bool outbound = false;
  std::optional<Key32> tag;  // the requester's tag of an outbound transfer
  friend bool operator==(const TransferProgress&, const TransferProgress&) = default;
};

#define STATUS_EQ(T) friend bool operator==(const T&, const T&) = default

struct Online {
  Key32 device{};
  bool online = false;
  std::optional<SocketAddr> addr;
  PongTail tail;
  STATUS_EQ(Online);
};
struct ChatMessage {
  base::Bytes data;
  std::optional<std::uint32_t> era;
  SocketAddr from;
  Key32 tok{}, lane{}, prev{};
  std::uint64_t time = 0;
  Key32 signer{};
  STATUS_EQ(ChatMessage);
};
struct ChainResetReceived {
  wire::ChainResetFrame frame;
  SocketAddr from;
  Key32 signer{};
  STATUS_EQ(ChainResetReceived);
};
struct PongSealMissing {
  Key32 device{};
  STATUS_EQ(PongSealMissing);
};
struct ChainSyncReceived {
  base::Bytes data;
  Key32 tok{};
  std::uint64_t ek = 0;
  Key32 signer{};
  STATUS_EQ(ChainSyncReceived);
};
struct CkptRootReceived {
  base::Bytes data;
  std::uint64_t ek = 0, fe = 0;
  Key32 signer{};
  STATUS_EQ(CkptRootReceived);
};
struct FocusClaimReceived {
  wire::FocusFrame frame;
  Key32 signer{};
  STATUS_EQ(FocusClaimReceived);
};
struct FriendKnockReceived {
  SocketAddr from;
  Key32 tok{};
  Key32 signer{};
  STATUS_EQ(FriendKnockReceived);
};
struct AttentionReceived {
  wire::AttnFrame frame;
  Key32 signer{};
  STATUS_EQ(AttentionReceived);
};
struct CkptReqReceived {
  SocketAddr from;
  std::uint64_t ek = 0;
  Key32 signer{};
  STATUS_EQ(CkptReqReceived);
};
struct ChainPullReceived {
  wire::ChainPullFrame frame;
  Key32 signer{};
  STATUS_EQ(ChainPullReceived);
};
struct ChainPullMissReceived {
  wire::ChainPullMissFrame frame;
  Key32 signer{};
  STATUS_EQ(ChainPullMissReceived);
};
struct DepartReqReceived {
  wire::DepartReqFrame frame;
  Key32 signer{};
  STATUS_EQ(DepartReqReceived);
};
struct CkptStateReceived {
  base::Bytes data;
  std::uint64_t ek = 0;
  Key32 signer{};
  STATUS_EQ(CkptStateReceived);
};
struct AttachBlobReceived {
  base::Bytes data;
  SocketAddr from;
  Key32 tok{}, hash{};
  Key32 signer{};
  STATUS_EQ(AttachBlobReceived);
};
struct AttachProgress {
  std::vector<TransferProgress> transfers;
  STATUS_EQ(AttachProgress);
};
struct AttachHaveReceived {
  wire::AttachHaveFrame frame;
  STATUS_EQ(AttachHaveReceived);
};
struct PigeonAckReceived {
  wire::PigeonAckFrame frame;
  STATUS_EQ(PigeonAckReceived);
};
struct AttachManifestReceived {
  base::Bytes data;
  SocketAddr from;
  Key32 tok{}, hash{};
  Key32 signer{};
  STATUS_EQ(AttachManifestReceived);
};
struct AttachChunkReceived {
  base::Bytes data;
  SocketAddr from;
  Key32 tok{}, hash{};
  Key32 signer{};
  std::uint32_t idx = 0;
  STATUS_EQ(AttachChunkReceived);
};
struct PigeonChunkReceived {
  std::optional<std::uint64_t> sz;
  base::Bytes data;
  std::optional<base::Bytes> snm;
  Key32 hash{};
  Key32 signer{};
  std::uint32_t idx = 0;
  STATUS_EQ(PigeonChunkReceived);
};
struct PigeonWantReceived {
  std::vector<std::uint32_t> want;
  Key32 hash{};
  Key32 signer{};
  STATUS_EQ(PigeonWantReceived);
};
struct AttachReqReceived {
  std::optional<base::Bytes> want;  // the frame's list of wanted pieces, as sent
  SocketAddr from;
  Key32 tok{}, hash{};
  Key32 signer{};
  STATUS_EQ(AttachReqReceived);
};
struct MessageAck {
  Key32 tok{}, hash{};
  std::uint64_t time = 0;
  Key32 signer{};
  STATUS_EQ(MessageAck);
};
struct AvatarRequestReceived {
  SocketAddr from;
  Key32 signer{};
  STATUS_EQ(AvatarRequestReceived);
};
struct AvatarReceived {
  base::Bytes data;
  SocketAddr from;
  Key32 signer{};
  STATUS_EQ(AvatarReceived);
};
struct HistoryRequestReceived {
  SocketAddr from;
  Key32 tok{};
  std::uint64_t before = 0;
  Key32 rid{};
  std::uint64_t created = 0;
  Key32 signer{};
  std::uint32_t limit = 0;
  STATUS_EQ(HistoryRequestReceived);
};
struct HistoryPageReceived {
  std::optional<std::uint64_t> ek, skf;
  base::Bytes data;
  SocketAddr from;
  Key32 tok{}, rid{};
  Key32 signer{};
  STATUS_EQ(HistoryPageReceived);
};
// In the order of the wire's blind kinds.
enum class BlindKind : std::uint8_t { put = 0, ack = 1, get = 2, srv = 3 };
struct BlindFrameReceived {
  base::Bytes blob;
  SocketAddr from;
  Key32 tok{}, rid{};
  std::uint64_t created = 0;
  Key32 signer{};
  bool found = true;
  BlindKind kind = BlindKind::put;
  STATUS_EQ(BlindFrameReceived);
};
struct PTReceived {
  base::Bytes data;
  SocketAddr from;   // 0.0.0.0:0 when the relay brought it
  Key32 sender{};    // the key that announced the transfer (and signed the relay's envelopes)
  STATUS_EQ(PTReceived);
};
struct PTSendComplete {
  SocketAddr peer;
  STATUS_EQ(PTSendComplete);
};
// The ceremony frames as the network thread parsed and verified them; the
// offer keeps the provenance it was computed with, the KEM response the
// ceremony id its sender put in the header's provenance slot.
struct ClutchOfferReceived {
  wire::ClutchOffer offer;
  SocketAddr from;
  Key32 hp{}, tok{};
  Key32 signer{};
  STATUS_EQ(ClutchOfferReceived);
};
struct ClutchKemResponseReceived {
  wire::ClutchKemResponse response;
  SocketAddr from;
  Key32 hp{}, tok{};
  Key32 signer{};
  STATUS_EQ(ClutchKemResponseReceived);
};
struct ClutchCompleteReceived {
  SocketAddr from;
  Key32 tok{}, hp{};
  Key32 signer{};
  Key32 eggs_proof{};
  STATUS_EQ(ClutchCompleteReceived);
};
using LanPeerDiscovered = wire::LanPeerDiscovered;
struct ReflexiveLearned {
  SocketAddr addr;
  STATUS_EQ(ReflexiveLearned);
};
using OurLanAddrObserved = wire::OurLanAddrObserved;
struct PathValidated {
  SocketAddr addr;
  Key32 device{};
  STATUS_EQ(PathValidated);
};
struct WfdFriendNearby {
  Key32 device{};
  STATUS_EQ(WfdFriendNearby);
};
enum class WfdRole : std::uint8_t { group_owner, client };
struct WfdGroupUp {
  WfdRole role = WfdRole::client;
  IpAddr own;
  IpAddr owner;
  STATUS_EQ(WfdGroupUp);
};
struct WfdGroupDown {
  STATUS_EQ(WfdGroupDown);
};
struct WfdCredReceived {
  wire::WfdCredFrame frame;
  Key32 signer{};
  STATUS_EQ(WfdCredReceived);
};

#undef STATUS_EQ

using StatusUpdate =
    std::variant<Online, ChatMessage, ChainResetReceived, PongSealMissing, ChainSyncReceived, CkptRootReceived,
                 FocusClaimReceived, FriendKnockReceived, AttentionReceived, CkptReqReceived, ChainPullReceived,
                 ChainPullMissReceived, DepartReqReceived, CkptStateReceived, AttachBlobReceived, AttachProgress,
                 AttachHaveReceived, PigeonAckReceived, AttachManifestReceived, AttachChunkReceived,
                 PigeonChunkReceived, PigeonWantReceived, AttachReqReceived, MessageAck, AvatarRequestReceived,
                 AvatarReceived, HistoryRequestReceived, HistoryPageReceived, BlindFrameReceived, PTReceived,
                 PTSendComplete, ClutchOfferReceived, ClutchKemResponseReceived, ClutchCompleteReceived,
                 LanPeerDiscovered, ReflexiveLearned, OurLanAddrObserved, PathValidated, WfdFriendNearby, WfdGroupUp,
                 WfdGroupDown, WfdCredReceived>;

inline constexpr std::size_t kStatusUpdateKinds = 42;
static_assert(std::variant_size_v<StatusUpdate> == kStatusUpdateKinds);

// The variants' names, in declaration order.
extern const std::array<std::string_view, kStatusUpdateKinds> kStatusUpdateNames;

// The name of the event's variant.
inline std::string_view status_update_name(const StatusUpdate& u) { return kStatusUpdateNames[u.index()]; }

}  // namespace qorvat::network::status
