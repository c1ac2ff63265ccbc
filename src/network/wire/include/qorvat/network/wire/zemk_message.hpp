#pragma once
// The small messages devices exchange as single datagrams (and the phonebook
// keeps on disk): liveness, chat frames and their acknowledgements, the phonebook
// and avatar exchanges, reflexive-address discovery, hole punching, and the seven
// unsigned "zemk" messages told apart by "msg_type". One document, one section;
// the section's name selects the kind.
//
// The decoder checks structure only: the signature of a signed message is for
// the receiver to verify before it acts on the message.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "qorvat/network/wire/sync_rows.hpp"

namespace qorvat::network::wire {

// The header of a signed message, written and read verbatim (the provenance
// slot holds the sender's digest).
struct SignedHead {
  std::int64_t timestamp = 0;
  Key32 signer{};
  Key32 provenance{};
  Sig64 signature{};
  friend bool operator==(const SignedHead&, const SignedHead&) = default;
};
// Chat frames and acknowledgements: the provenance slot is computed from the body.
struct ChatHead {
  std::int64_t timestamp = 0;
  Key32 signer{};
  Sig64 signature{};
  friend bool operator==(const ChatHead&, const ChatHead&) = default;
};

struct ZemkType0 {
  Key32 device_key{};
  friend bool operator==(const ZemkType0&, const ZemkType0&) = default;
};
struct ZemkType1 {
  Key32 device_key{};
  std::vector<PeerRecord> peers;
  friend bool operator==(const ZemkType1&, const ZemkType1&) = default;
};
struct ZemkType2 {
  Key32 handle_proof{};
  Key32 requester{};
  friend bool operator==(const ZemkType2&, const ZemkType2&) = default;
};
struct ZemkType3 {
  std::vector<PeerRecord> devices;
  friend bool operator==(const ZemkType3&, const ZemkType3&) = default;
};
struct ZemkType4 {
  Key32 handle_proof{};
  Key32 device_key{};
  std::uint16_t port = 0;
  friend bool operator==(const ZemkType4&, const ZemkType4&) = default;
};
struct ZemkType5 {
  Key32 handle_proof{};
  Key32 requester{};
  friend bool operator==(const ZemkType5&, const ZemkType5&) = default;
};
struct ZemkType6 {
  std::vector<PeerRecord> devices;
  friend bool operator==(const ZemkType6&, const ZemkType6&) = default;
};

struct Ping {
  SignedHead head;
  friend bool operator==(const Ping&, const Ping&) = default;
};
struct Pong {
  SignedHead head;
  std::optional<SocketAddr> observed;
  std::optional<base::Bytes> enc;
  // Read by the decoder, never written by the encoder.
  std::vector<SyncRow> sync_rows;
  std::optional<std::string> name;
  std::optional<Sig64> apin;
  friend bool operator==(const Pong&, const Pong&) = default;
};
struct Msg {
  ChatHead head;  // timestamp: the message time
  Key32 tok{};
  Key32 lane{};
  Key32 prev{};
  std::optional<std::uint32_t> era;
  base::Bytes data;
  friend bool operator==(const Msg&, const Msg&) = default;
};
struct Ack {
  ChatHead head;
  Key32 tok{};
  std::int64_t time = 0;  // the acknowledged message's time
  Key32 hash{};
  friend bool operator==(const Ack&, const Ack&) = default;
};
struct PbReq {
  SignedHead head;
  friend bool operator==(const PbReq&, const PbReq&) = default;
};
struct PbResp {
  SignedHead head;
  std::vector<PeerRecord> peers;
  friend bool operator==(const PbResp&, const PbResp&) = default;
};
struct AvReq {
  SignedHead head;
  friend bool operator==(const AvReq&, const AvReq&) = default;
};
struct AvResp {
  SignedHead head;
  base::Bytes data;
  friend bool operator==(const AvResp&, const AvResp&) = default;
};
struct Reflect {
  SignedHead head;
  friend bool operator==(const Reflect&, const Reflect&) = default;
};
struct ReflectResp {
  SignedHead head;
  SocketAddr observed;
  friend bool operator==(const ReflectResp&, const ReflectResp&) = default;
};
struct Punch {
  SignedHead head;
  friend bool operator==(const Punch&, const Punch&) = default;
};
struct PunchAck {
  SignedHead head;
  SocketAddr observed;
  friend bool operator==(const PunchAck&, const PunchAck&) = default;
};

using ZemkMessage = std::variant<ZemkType0, ZemkType1, ZemkType2, ZemkType3, ZemkType4, ZemkType5, ZemkType6, Ping,
                                 Pong, Msg, Ack, PbReq, PbResp, AvReq, AvResp, Reflect, ReflectResp, Punch, PunchAck>;

// The document bytes; empty when building failed (logged as "ZEMK: Failed to
// build QXD message: {}"). The "zemk" kinds are stamped with the clock's time.
base::Bytes to_qxd_bytes(const ZemkMessage& m, base::Clock& clock = base::system_clock());
// The message, or the first failure's text.
std::expected<ZemkMessage, WireError> from_qxd_bytes(base::ByteView bytes);

// The punch codec: "punch" or "punch_ack" (with the observed address).
std::expected<base::Bytes, std::string> encode_punch_message(const std::variant<Punch, PunchAck>& m);
struct NotAPunch {
  friend bool operator==(const NotAPunch&, const NotAPunch&) = default;
};
using PunchResult = std::variant<Punch, PunchAck, NotAPunch>;
std::expected<PunchResult, WireError> parse_punch_message(base::ByteView bytes);

}  // namespace qorvat::network::wire
