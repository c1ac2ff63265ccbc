// The direct-frame chain: frames with a dedicated parser, which verifies the
// sender's signature. The section name picks the one parser to run; the rows
// keep the order in which those parsers are tried.

#include <optional>
#include <string_view>

#include "logging/log.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qorvat/network/status/udp_receiver.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::network::status {

namespace {

struct DirectRow {
  std::string_view section;
  bool acknowledge;
  std::string_view log_line;  // empty: none
};

constexpr DirectRow kRows[] = {
    {"clutch_complete", true, "UDP: Received ClutchComplete directly (QXD verified)"},
    {"clutch_offer", false, "RELAY-INJECT: Received ClutchOffer (QXD verified)"},
    {"clutch_kem_response", false, "RELAY-INJECT: Received ClutchKemResponse (QXD verified)"},
    {"hist_req", true, ""},
    {"hist_page", true, ""},
    {"chain_sync", true, ""},
    {"ckpt_root", true, ""},
    {"focus", true, ""},
    {"friend_knock", true, ""},
    {"attn", true, ""},
    {"chain_pull", true, ""},
    {"depart_req", true, ""},
    {"chain_pull_miss", true, ""},
    {"ckpt_req", true, ""},
    {"ckpt_state", true, ""},
    {"attach_blob", true, ""},
    {"attach_manifest", true, ""},
    {"pigeon_chunk", true, ""},
    {"pigeon_want", true, ""},
    {"attach_chunk", true, ""},
    {"attach_have", true, ""},
    {"pigeon_ack", true, ""},
    {"wfd_cred", true, ""},
    {"attach_req", true, ""},
    {"chain_reset", true, ""},
    {"blind_put", true, ""},
    {"blind_ack", true, ""},
    {"blind_get", true, ""},
    {"blind_srv", true, ""},
};

const DirectRow* row_of(std::string_view section) {
  for (const DirectRow& r : kRows) {
    if (r.section == section) return &r;
  }
  return nullptr;
}

}  // namespace

bool UdpReceiver::run_direct_frame_chain(base::ByteView d, const SocketAddr& from) {
  // The header is read once, without verifying, to learn the section name and
  // the signer it names; the signer is looked up before the one parser that
  // name selects verifies the signature, and nothing is answered before both.
  auto header = qxd::QxdHeader::parse(d);
  if (!header || header->toc.empty()) return false;
  const DirectRow* row = row_of(header->toc.front().name);
  if (!row) return false;
  const FrameEventBuilder build = frame_event_builder(row->section);
  if (!build) return false;
  const auto named = qxd::read_signer_pubkey(d);
  if (!named) return false;
  const GateTables tables = s_.gate_tables();
  const FrameGate gate = tables.gate();
  const auto now = s_.clock->monotonic_now();
  if (!admitted(admit_frame(gate, row->section, *named, from, now))) return true;
  std::optional<StatusUpdate> event = build(d, from);
  if (!event) return false;
  // The parser verified the key the header names; the event carries it.
  if (frame_event_signer(*event) != named) return true;
  const FrameTake take = take_frame(gate, d, *named, qxd::OrvenTime::now(*s_.clock), now);
  if (!answered(take)) return true;
  if (row->acknowledge) acknowledge(d, from);
  if (!posted(take)) return true;
  if (!row->log_line.empty()) logging::log_record(logging::Level::info, row->log_line);
  post(std::move(*event));
  return true;
}

}  // namespace qorvat::network::status
