/*
 * Takes the payload of a completed transfer, checks who signed it and posts it as a typed status
 * event. The signer is first put to the gate by refused_before_parse; then the row parsers get
 * their turn, then chat frames and avatar responses, and what is left goes out as a raw
 * PTReceived. On the typed paths take_frame has the last word before an event is posted. The
 * payload stays whole until the end, because the later steps read it again.
 */
#include "qorvat/network/status/transfer_dispatch.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

LogValue key8(const Key32& k) { return LogValue::of_text(signer_key_text(k)); }

// Ties a section name to the log lines for its frames. The unknown_signer text may lack the
// placeholder, so code that logs it has to look before passing a key.
struct DispatchRow {
  std::string_view section;
  std::string_view unknown_signer;  // a "{}" in it takes the signer's key8
  std::string_view accepted;        // empty: none
};

// In the order the parsers are tried; a parser takes only its own section.
constexpr DispatchRow kDispatchRows[] = {
    {"clutch_offer", "PT: ClutchOffer REJECTED (defense-in-depth) - pubkey: {}",
     "PT: Parsed as ClutchOffer (QXD verified)"},
    {"clutch_kem_response", "PT: ClutchKemResponse REJECTED (defense-in-depth) - pubkey: {}",
     "PT: Parsed as ClutchKemResponse (QXD verified)"},
    {"clutch_complete", "PT: ClutchComplete REJECTED (defense-in-depth) - pubkey: {}",
     "PT: Parsed as ClutchComplete (QXD verified)"},
    {"hist_req", "PT: hist_req REJECTED - unknown sender", ""},
    {"hist_page", "PT: hist_page REJECTED - unknown sender", ""},
    {"chain_sync", "PT: chain_sync REJECTED - unknown sender", ""},
    {"ckpt_root", "PT: ckpt_root REJECTED - unknown sender", ""},
    {"ckpt_req", "PT: ckpt_req REJECTED - unknown sender", ""},
    {"ckpt_state", "PT: ckpt_state REJECTED - unknown sender", ""},
    // Signed with every key of the device's bundle: never fits one datagram.
    {"depart_req", "PT: depart_req REJECTED - unknown sender", ""},
    {"attach_blob", "PT: attach_blob REJECTED - unknown sender", ""},
    {"attach_manifest", "PT: attach_manifest REJECTED - unknown sender", ""},
    {"pigeon_chunk", "PT: pigeon_chunk REJECTED - unknown sender", ""},
    {"pigeon_want", "PT: pigeon_want REJECTED - unknown sender", ""},
    {"attach_chunk", "PT: attach_chunk REJECTED - unknown sender", ""},
    {"attach_req", "PT: attach_req REJECTED - unknown sender", ""},
    {"blind_put", "PT: blind frame REJECTED - unknown sender", ""},
    {"blind_ack", "PT: blind frame REJECTED - unknown sender", ""},
    {"blind_get", "PT: blind frame REJECTED - unknown sender", ""},
    {"blind_srv", "PT: blind frame REJECTED - unknown sender", ""},
};

// The parsed frame's event, when one of the rows' parsers takes the payload.
std::optional<std::pair<const DispatchRow*, StatusUpdate>> parse_by_row(base::ByteView doc, const SocketAddr& from) {
  auto header = qxd::QxdHeader::parse(doc);
  if (!header || header->toc.empty()) return std::nullopt;
  // Just the first entry of the table of contents picks the parser, so a frame whose known section
  // comes later is not matched here.
  const std::string_view section = header->toc.front().name;
  const auto row = std::find_if(std::begin(kDispatchRows), std::end(kDispatchRows), [&](const DispatchRow& r) { return r.section == section; });
  if (row == std::end(kDispatchRows)) return std::nullopt;
  const FrameEventBuilder build = frame_event_builder(section);
  if (!build) return std::nullopt;
  auto event = build(doc, from);
  if (!event) return std::nullopt;
  return std::pair{&*row, std::move(*event)};
}

constexpr std::uint8_t kMagic[4] = {0x52, 0xC3, 0x85, 0x3C};
constexpr std::size_t kShownBytes = 64;

void post_unclaimed(StatusSender& status, base::Bytes payload, const SocketAddr& from, const Key32& announcer) {
  const base::ByteView p(payload);
  const bool magic = p.size() >= 4 && std::equal(kMagic, kMagic + 4, p.begin());
  // Capped at the payload size so that first and last stay in range. For 100 bytes the head shows
  // bytes 0 to 63 and the tail 36 to 99; up to 64 bytes both show the whole payload.
  const std::size_t n = std::min(kShownBytes, p.size());
  info("PT: verified {}B frame from {} claimed by NO parser — magic {} | head {} | tail {}",
       {LogValue::of_unsigned(p.size()), LogValue::of_addr(from.to_log()), LogValue::of_text(magic ? "ok" : "BAD"),
        LogValue::of_text(base::to_hex(p.first(n))), LogValue::of_text(base::to_hex(p.last(n)))});
  // Nothing here has read a sender out of the payload, so the event carries the announcer of the
  // transfer instead.
  send_wake_event(status, PTReceived{std::move(payload), from, announcer});
}

}  // namespace

// Returns true when the frame must be dropped. False does not mean accepted: a document whose
// signer cannot be read also gives false and is left to the later checks. The line must have one
// placeholder, for the signer's key.
bool refused_before_parse(base::ByteView doc, const FrameGate& gate, const SocketAddr& from,
                          base::Clock::Monotonic now, std::string_view line, logging::RefusalLog* refusals) {
  auto signer = qxd::read_signer_pubkey(doc);
  if (!signer) return false;
  auto header = qxd::QxdHeader::parse(doc);
  // A header that does not parse, or one with no entries, gives the gate an empty section name, so
  // the gate still decides on the signer.
  const std::string_view section = header && !header->toc.empty() ? std::string_view(header->toc.front().name) : "";
  if (admitted(admit_frame(gate, section, *signer, from, now))) return false;
  // Repeats are limited by the fixed text before the first brace together with the sender's
  // normalized address, so different keys from one address share one allowance. The log decides
  // just whether a line is written; the frame is refused either way.
  if (!refusals || refusals->admit(line.substr(0, line.find('{')), from.ip.normalized().to_text(), now)) {
    info(line, {key8(*signer)});
  }
  return true;
}

void dispatch_completed_transfer(StatusSender& status, const FrameGate& gate, base::Bytes payload,
                                 const SocketAddr& from, const Key32& announcer, base::Clock::Monotonic now,
                                 std::int64_t now_ticks) {
  if (refused_before_parse(payload, gate, from, now,
                           "PT: CLUTCH message REJECTED before parse - sender not in contacts (pubkey: {})")) {
    return;
  }
  const auto named = qxd::read_signer_pubkey(payload);
  if (auto parsed = parse_by_row(payload, from)) {
    auto& [row, event] = *parsed;
    const std::optional<Key32> signer = frame_event_signer(event);
    // The gate above judged the key read from the raw document. If the parsed event names another
    // signer, or none, that verdict does not cover it and the frame is dropped.
    if (!signer || !named || *signer != *named) {
      if (row->unknown_signer.find("{}") == std::string_view::npos) {
        info(row->unknown_signer);
      } else {
        info(row->unknown_signer, {key8(signer.value_or(Key32{}))});
      }
      return;
    }
    if (!posted(take_frame(gate, payload, *signer, now_ticks, now))) return;
    if (!row->accepted.empty()) info(row->accepted);
    send_wake_event(status, std::move(event));
    // A frame that a row parser took ends here or at a refusal above; it never reaches the chat,
    // avatar or raw paths.
    return;
  }
  // What no parser took is never handed on in the name of a sender we do not know.
  if (named && !known_sender(gate, *named)) return;
  if (auto message = wire::from_qxd_bytes(payload)) {
    // A chat frame too long for one datagram comes as a transfer, and is taken
    // as the datagram would be.
    if (auto* msg = std::get_if<wire::Msg>(&*message)) {
      // Needed although the signer was checked above, because that check is skipped when no signer
      // could be read from the raw document, and the parsed head may name a different key.
      if (!known_sender(gate, msg->head.signer)) return;
      // The signature is checked before take_frame, so a forged frame never gets as far as being
      // taken in the signer's name.
      if (!chat_frame_verifies(*msg)) {
        info("PT: chat frame REJECTED (bad signature)");
        return;
      }
      if (!posted(take_frame(gate, payload, msg->head.signer, now_ticks, now, false))) return;
      send_wake_event(status, chat_message_event(std::move(*msg), from));
      return;
    }
    if (auto* resp = std::get_if<wire::AvResp>(&*message)) {
      if (!avatar_response_verifies(*resp)) {
        info("PT: avatar response REJECTED (bad signature)");
        return;
      }
      if (!posted(take_frame(gate, payload, resp->head.signer, now_ticks, now, false))) return;
      info("PT: avatar response reassembled ({} bytes)", {LogValue::of_unsigned(resp->data.size())});
      send_wake_event(status, AvatarReceived{std::move(resp->data), from, resp->head.signer});
      return;
    }
  }
  post_unclaimed(status, std::move(payload), from, announcer);
}

}  // namespace qorvat::network::status
