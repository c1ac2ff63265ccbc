#pragma once
// The peer frame catalogue's parsers as the fuzz harnesses call them, in one
// table: a frame that parses must name the key that signed it.

#include <functional>
#include <vector>

#include "harness.hpp"
#include "qorvat/network/wire/chunk_frame.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"

namespace fuzz {

using FrameParser = std::function<void(base::ByteView)>;

template <class R>
inline void frame_result(const R& r) {
  // A frame is taken only in the name of the key that signed it.
  if (r) fuzz::check(r->sender != qorvat::network::wire::Key32{}, "a parsed frame names its signer");
}

template <class F>
inline FrameParser frame(F parse) {
  return [parse](base::ByteView b) { frame_result(parse(b)); };
}

inline const std::vector<FrameParser>& frame_parsers() {
  using namespace qorvat::network::wire;
  static const std::vector<FrameParser> parsers = {
      frame(parse_hist_req),        frame(parse_hist_page),      frame(parse_chain_sync),
      frame(parse_ckpt_root),       frame(parse_focus),          frame(parse_friend_knock),
      frame(parse_attn),            frame(parse_chain_pull),     frame(parse_chain_pull_miss),
      frame(parse_depart_req),      frame(parse_ckpt_req),       frame(parse_ckpt_state),
      frame(parse_attach_blob),     frame(parse_attach_manifest), frame(parse_attach_chunk),
      frame(parse_attach_have),     frame(parse_attach_req),     frame(parse_pigeon_chunk),
      frame(parse_pigeon_want),     frame(parse_pigeon_ack),     frame(parse_wfd_cred),
      frame(parse_chain_reset),
      [](base::ByteView b) { frame_result(parse_chunk_frame("attach_chunk", b)); },
  };
  return parsers;
}

}  // namespace fuzz
