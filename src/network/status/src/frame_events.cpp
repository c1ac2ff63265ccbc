/*
 * Turns the raw bytes of a direct frame into the StatusUpdate to be posted. The caller finds a
 * builder by section name and runs it; the builder calls that section's parser and yields nothing
 * if the parser refuses. The caller then compares frame_event_signer with the key named in the
 * header before it acknowledges or posts. No state is kept between calls.
 */
#include "qorvat/network/status/frame_events.hpp"

#include <utility>

#include "qorvat/network/wire/blind_frame.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::status {

namespace {

struct EventRow {
  std::string_view section;
  FrameEventBuilder build;
};

// Runs make only on a parsed frame. The result is taken by value so that make receives a frame it
// may change, which lets the builders move large fields out instead of copying them.
template <class F, class Make>
std::optional<StatusUpdate> accept(F parsed, Make make) {
  if (!parsed) return std::nullopt;
  return StatusUpdate(make(*parsed));
}

// Keeps the bits and changes only the type: a time of -1 becomes 18446744073709551615.
std::uint64_t u64(std::int64_t t) { return static_cast<std::uint64_t>(t); }

// One builder serves all four blind sections; the event's kind, taken from the parsed frame, tells
// them apart. The cast requires BlindKind to number its values as the parser does.
std::optional<StatusUpdate> blind(base::ByteView d, const SocketAddr& from) {
  auto f = wire::parse_blind_frame(d);
  if (!f) return std::nullopt;
  return BlindFrameReceived{std::move(f->blob), from, f->tok, f->rid, u64(f->time),
                            f->sender, f->found, static_cast<BlindKind>(f->kind)};
}

// The frame's own hp; a verified frame always has one.
Key32 header_hp(base::ByteView d) {
  auto header = qxd::QxdHeader::parse(d);
  if (!header) return {};
  return wire::HeaderChecks::provenance(*header).value_or(Key32{});
}

// A section in the direct chain's table needs a row here as well, or run_direct_frame_chain finds
// no builder and returns false. The names are distinct, so the order of the rows has no effect.
// The outer lambdas capture nothing, which lets them sit in a constexpr table.
constexpr EventRow kEvents[] = {
    {"clutch_offer", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_clutch_offer(d), [&](wire::ClutchOffer& f) {
         const Key32 hp = header_hp(d);
         // Copied out first because a braced list is evaluated left to right: by the time the
         // later fields are filled, f has already been moved into the event.
         const Key32 tok = f.tok, sender = f.sender;
         return ClutchOfferReceived{std::move(f), from, hp, tok, sender};
       });
     }},
    {"clutch_kem_response", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_clutch_kem_response(d), [&](wire::ClutchKemResponse& f) {
         // Copied before the move of f for the same reason as in the offer. Here hp comes from the
         // parsed frame, so the header is not read a second time.
         const Key32 hp = f.provenance, tok = f.tok, sender = f.sender;
         return ClutchKemResponseReceived{std::move(f), from, hp, tok, sender};
       });
     }},
    {"clutch_complete", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_clutch_complete(d), [&](wire::ClutchComplete& f) {
         // Nothing is moved here, so the fields can be read straight from f in any order.
         return ClutchCompleteReceived{from, f.tok, f.provenance, f.sender, f.eggs_proof};
       });
     }},
    {"hist_req", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_hist_req(d), [&](wire::HistReqFrame& f) {
         // Two different times: before comes from the request itself, header_time from the frame's
         // header.
         return HistoryRequestReceived{from, f.tok, u64(f.before), f.rid, u64(f.header_time), f.sender, f.limit};
       });
     }},
    {"hist_page", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_hist_page(d), [&](wire::HistPageFrame& f) {
         // Only the data member is moved, so tok, rid and sender are still intact when they are
         // read after it.
         return HistoryPageReceived{f.ek, f.skf, std::move(f.data), from, f.tok, f.rid, f.sender};
       });
     }},
    {"chain_sync", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_chain_sync(d), [](wire::ChainSyncFrame& f) {
         return ChainSyncReceived{std::move(f.data), f.tok, f.ek, f.sender};
       });
     }},
    {"ckpt_root", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_ckpt_root(d), [](wire::CkptRootFrame& f) {
         return CkptRootReceived{std::move(f.data), f.ek, f.fe, f.sender};
       });
     }},
    {"focus", [](base::ByteView d, const SocketAddr&) {
       // The whole frame is copied into the event and its sender is given once more as the signer,
       // which is the value the caller checks.
       return accept(wire::parse_focus(d), [](wire::FocusFrame& f) { return FocusClaimReceived{f, f.sender}; });
     }},
    {"friend_knock", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_friend_knock(d),
                     [&](wire::FriendKnockFrame& f) { return FriendKnockReceived{from, f.tok, f.sender}; });
     }},
    {"attn", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_attn(d), [](wire::AttnFrame& f) { return AttentionReceived{f, f.sender}; });
     }},
    {"chain_pull", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_chain_pull(d),
                     [](wire::ChainPullFrame& f) { return ChainPullReceived{f, f.sender}; });
     }},
    {"depart_req", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_depart_req(d),
                     [](wire::DepartReqFrame& f) { return DepartReqReceived{f, f.sender}; });
     }},
    {"chain_pull_miss", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_chain_pull_miss(d),
                     [](wire::ChainPullMissFrame& f) { return ChainPullMissReceived{f, f.sender}; });
     }},
    {"ckpt_req", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_ckpt_req(d),
                     [&](wire::CkptReqFrame& f) { return CkptReqReceived{from, f.ek, f.sender}; });
     }},
    {"ckpt_state", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_ckpt_state(d),
                     [](wire::CkptStateFrame& f) { return CkptStateReceived{std::move(f.data), f.ek, f.sender}; });
     }},
    {"attach_blob", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_blob(d), [&](wire::AttachBlobFrame& f) {
         return AttachBlobReceived{std::move(f.data), from, f.tok, f.hash, f.sender};
       });
     }},
    {"attach_manifest", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_manifest(d), [&](wire::AttachManifestFrame& f) {
         return AttachManifestReceived{std::move(f.data), from, f.tok, f.hash, f.sender};
       });
     }},
    {"pigeon_chunk", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_pigeon_chunk(d), [](wire::PigeonChunkFrame& f) {
         // Both data and snm are moved, and neither is read again afterwards.
         return PigeonChunkReceived{f.sz, std::move(f.data), std::move(f.snm), f.hash, f.sender, f.idx};
       });
     }},
    {"pigeon_want", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_pigeon_want(d), [](wire::PigeonWantFrame& f) {
         return PigeonWantReceived{std::move(f.want), f.hash, f.sender};
       });
     }},
    {"attach_chunk", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_chunk(d), [&](wire::AttachChunkFrame& f) {
         return AttachChunkReceived{std::move(f.data), from, f.tok, f.hash, f.sender, f.idx};
       });
     }},
    {"attach_have", [](base::ByteView d, const SocketAddr&) {
       // Just the frame is passed, with no separate signer, so the check depends on the sender
       // inside it.
       return accept(wire::parse_attach_have(d), [](wire::AttachHaveFrame& f) { return AttachHaveReceived{f}; });
     }},
    {"pigeon_ack", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_pigeon_ack(d), [](wire::PigeonAckFrame& f) { return PigeonAckReceived{f}; });
     }},
    {"wfd_cred", [](base::ByteView d, const SocketAddr&) {
       return accept(wire::parse_wfd_cred(d), [](wire::WfdCredFrame& f) { return WfdCredReceived{f, f.sender}; });
     }},
    {"attach_req", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_attach_req(d), [&](wire::AttachReqFrame& f) {
         return AttachReqReceived{std::move(f.want), from, f.tok, f.hash, f.sender};
       });
     }},
    {"chain_reset", [](base::ByteView d, const SocketAddr& from) {
       return accept(wire::parse_chain_reset(d),
                     [&](wire::ChainResetFrame& f) { return ChainResetReceived{f, from, f.sender}; });
     }},
    {"blind_put", blind},
    {"blind_ack", blind},
    {"blind_get", blind},
    {"blind_srv", blind},
};

// Tests only that a member named signer exists. If its type did not convert to a key, the return
// in frame_event_signer would fail to compile.
template <class T>
concept HasSigner = requires(const T& t) { t.signer; };

}  // namespace

// Gives null for an unknown section, so the result must be tested before it is called.
FrameEventBuilder frame_event_builder(std::string_view section) {
  for (const EventRow& r : kEvents) {
    if (r.section == section) return r.build;
  }
  return nullptr;
}

// Reads the signer from any event type without a list of types to maintain. The choice is made at
// compile time for each alternative of StatusUpdate.
std::optional<Key32> frame_event_signer(const StatusUpdate& event) {
  return std::visit(
      [](const auto& e) -> std::optional<Key32> {
        if constexpr (HasSigner<std::decay_t<decltype(e)>>) {
          return e.signer;
        } else if constexpr (requires { e.frame.sender; }) {
          // An event without its own signer is asked for the sender of the frame it holds.
          return e.frame.sender;
        } else {
          // An empty result never equals the key from the header, so the direct chain would drop
          // such an event without acknowledging it. A new event type for that chain needs one of
          // the two members above.
          return std::nullopt;
        }
      },
      event);
}

}  // namespace qorvat::network::status
