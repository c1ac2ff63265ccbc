// The direct-frame chain: frames with a dedicated parser, which verifies the
// sender's signature. The section name picks the one parser to run; the rows
// keep the order in which those parsers are tried.

#include <optional>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/network/status/udp_receiver.hpp"
#include "qorvat/network/wire/blind_frame.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::status {

namespace {

using Build = std::optional<StatusUpdate> (*)(base::ByteView doc, const SocketAddr& from);

struct DirectRow {
  std::string_view section;
  bool acknowledge;
  std::string_view log_line;  // empty: none
  Build build;                // null: no parser for this kind in this build
};

template <class F, class Make>
std::optional<StatusUpdate> accept(F parsed, Make make) {
  if (!parsed) return std::nullopt;
  return StatusUpdate(make(*parsed));
}

std::uint64_t u64(std::int64_t t) { return static_cast<std::uint64_t>(t); }

std::optional<StatusUpdate> blind(base::ByteView d, const SocketAddr& from) {
  auto f = wire::parse_blind_frame(d);
  if (!f) return std::nullopt;
  return BlindFrameReceived{std::move(f->blob), from, f->tok, f->rid, u64(f->time),
                            f->sender, f->found, static_cast<BlindKind>(f->kind)};
}

// Rows 1 to 3 (the ceremony frames) are taken by their parsers once those
// exist; until then such frames fall through to the dispatch.
constexpr DirectRow kRows[] = {
    {"clutch_complete", true, "UDP: Received ClutchComplete directly (QXD verified)", nullptr},
    {"clutch_offer", false, "RELAY-INJECT: Received ClutchOffer (QXD verified)", nullptr},
    {"clutch_kem_response", false, "RELAY-INJECT: Received ClutchKemResponse (QXD verified)", nullptr},
    {"hist_req", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_hist_req(d), [&](wire::HistReqFrame& f) {
         return HistoryRequestReceived{from, f.tok, u64(f.before), f.rid, u64(f.header_time), f.sender, f.limit};
       });
     }},
    {"hist_page", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_hist_page(d), [&](wire::HistPageFrame& f) {
         return HistoryPageReceived{f.ek, f.skf, std::move(f.data), from, f.tok, f.rid, f.sender};
       });
     }},
    {"chain_sync", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_chain_sync(d), [](wire::ChainSyncFrame& f) {
         return ChainSyncReceived{std::move(f.data), f.tok, f.ek, f.sender};
       });
     }},
    {"ckpt_root", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_ckpt_root(d), [](wire::CkptRootFrame& f) {
         return CkptRootReceived{std::move(f.data), f.ek, f.fe, f.sender};
       });
     }},
    {"focus", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_focus(d), [](wire::FocusFrame& f) { return FocusClaimReceived{f, f.sender}; });
     }},
    {"friend_knock", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_friend_knock(d),
                     [&](wire::FriendKnockFrame& f) { return FriendKnockReceived{from, f.tok, f.sender}; });
     }},
    {"attn", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_attn(d), [](wire::AttnFrame& f) { return AttentionReceived{f, f.sender}; });
     }},
    {"chain_pull", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_chain_pull(d),
                     [](wire::ChainPullFrame& f) { return ChainPullReceived{f, f.sender}; });
     }},
    {"depart_req", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_depart_req(d),
                     [](wire::DepartReqFrame& f) { return DepartReqReceived{f, f.sender}; });
     }},
    {"chain_pull_miss", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_chain_pull_miss(d),
                     [](wire::ChainPullMissFrame& f) { return ChainPullMissReceived{f, f.sender}; });
     }},
    {"ckpt_req", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_ckpt_req(d),
                     [&](wire::CkptReqFrame& f) { return CkptReqReceived{from, f.ek, f.sender}; });
     }},
    {"ckpt_state", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_ckpt_state(d),
                     [](wire::CkptStateFrame& f) { return CkptStateReceived{std::move(f.data), f.ek, f.sender}; });
     }},
    {"attach_blob", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_blob(d), [&](wire::AttachBlobFrame& f) {
         return AttachBlobReceived{std::move(f.data), from, f.tok, f.hash, f.sender};
       });
     }},
    {"attach_manifest", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_manifest(d), [&](wire::AttachManifestFrame& f) {
         return AttachManifestReceived{std::move(f.data), from, f.tok, f.hash, f.sender};
       });
     }},
    {"pigeon_chunk", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_pigeon_chunk(d), [](wire::PigeonChunkFrame& f) {
         return PigeonChunkReceived{f.sz, std::move(f.data), std::move(f.snm), f.hash, f.sender, f.idx};
       });
     }},
    {"pigeon_want", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_pigeon_want(d), [](wire::PigeonWantFrame& f) {
         return PigeonWantReceived{std::move(f.want), f.hash, f.sender};
       });
     }},
    {"attach_chunk", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_chunk(d), [&](wire::AttachChunkFrame& f) {
         return AttachChunkReceived{std::move(f.data), from, f.tok, f.hash, f.sender, f.idx};
       });
     }},
    {"attach_have", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_attach_have(d), [](wire::AttachHaveFrame& f) { return AttachHaveReceived{f}; });
     }},
    {"pigeon_ack", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_pigeon_ack(d), [](wire::PigeonAckFrame& f) { return PigeonAckReceived{f}; });
     }},
    {"wfd_cred", true, "",
     [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_wfd_cred(d), [](wire::WfdCredFrame& f) { return WfdCredReceived{f, f.sender}; });
     }},
    {"attach_req", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_req(d), [&](wire::AttachReqFrame& f) {
         return AttachReqReceived{std::move(f.want), from, f.tok, f.hash, f.sender};
       });
     }},
    {"chain_reset", true, "",
     [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_chain_reset(d),
                     [&](wire::ChainResetFrame& f) { return ChainResetReceived{f, from, f.sender}; });
     }},
    {"blind_put", true, "", blind},
    {"blind_ack", true, "", blind},
    {"blind_get", true, "", blind},
    {"blind_srv", true, "", blind},
};

const DirectRow* row_of(std::string_view section) {
  for (const DirectRow& r : kRows) {
    if (r.section == section) return &r;
  }
  return nullptr;
}

}  // namespace

bool UdpReceiver::run_direct_frame_chain(base::ByteView d, const SocketAddr& from) {
  // The header is read once, without verifying, only to learn the section name;
  // the one parser that name selects verifies the signature.
  auto header = qxd::QxdHeader::parse(d);
  if (!header || header->toc.empty()) return false;
  const DirectRow* row = row_of(header->toc.front().name);
  if (!row || !row->build) return false;
  std::optional<StatusUpdate> event = row->build(d, from);
  if (!event) return false;
  if (!row->log_line.empty()) logging::log_record(logging::Level::info, row->log_line);
  if (row->acknowledge) acknowledge(d, from);
  post(std::move(*event));
  return true;
}

}  // namespace qorvat::network::status
