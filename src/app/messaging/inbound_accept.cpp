// Accepting a decrypted chat frame: who sent it, whether its lane still stands
// where the decryption found it, the parse (and the fork rule when it fails),
// the braid strands and the lane advance.

#include <algorithm>
#include <string>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/conversation/row_payload.hpp"
#include "qorvat/crypto/braid/braid_keys.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/types/receive_marks.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/network/time_base/time_base.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using types::Id32;

constexpr std::int64_t kFreshChainTicks = 170'448'939'120;  // 120 s

std::optional<std::size_t> friendship_index(const AppState& app, const Id32& token) {
  for (std::size_t i = 0; i < app.friendships.size(); ++i) {
    if (app.friendships[i].second.token == token) return i;
  }
  return std::nullopt;
}

void reset_repair_backoff(types::Contact& c) {
  c.inbound.repair_attempts = 0;
  c.inbound.repair_pending = types::kNoRepairRequest;
}

// The sender of a friendship frame: the other participant, else (a stale
// participant set) the first contact that is any participant.
std::optional<std::size_t> friend_sender(AppState& app, const types::FriendshipChains& chains,
                                         const DecryptedChatFrame& frame) {
  const std::optional<Id32> ours = types::party_id(app.identity, false);
  std::optional<Id32> sibling_party;
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) {
    sibling_party = types::sibling_party_id(keys->ed25519_public_key());
  }
  const auto& parts = chains.participants;
  std::optional<Id32> our_half;
  for (const std::optional<Id32>& id : {ours, sibling_party}) {
    if (id && std::find(parts.begin(), parts.end(), *id) != parts.end()) {
      our_half = *id;
      break;
    }
  }
  if (our_half && parts.size() == 2) {
    const Id32& peer = parts[0] == *our_half ? parts[1] : parts[0];
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      if (app.contacts[i].identity_key == peer) return i;
    }
  }
  for (const Id32& p : parts) {
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      const types::Contact& c = app.contacts[i];
      if (c.sibling || c.identity_key != p) continue;
      logging::info(
          "CHAT: SHADOW SEAM \u2014 stale-era participant set ({} half); peer resolved by contact match ({}) \u2014 this "
          "blob should re-key",
          {LogValue::of_text(our_half ? "their" : "our"), hex4(c.identity_hash)});
      return i;
    }
  }
  logging::info("CHAT: SHADOW SEAM \u2014 stale-era participant set matches NO known contact; frame dropped (token {}...)",
                {hex8(frame.token)});
  return std::nullopt;
}

// A plaintext that opened and does not parse.
void lane_fork(AppState& app, const types::FriendshipChains& chains, const DecryptedChatFrame& frame,
               const FrameSender& sender, const std::string& error, InboundOutcome& out) {
  logging::info("CHAT: message package parse error: {}", {LogValue::of_text(error)});
  logging::info(
      "LANE FORK (single-writer!): lane {} pos {} era-genesis {} \u2014 garbage decrypt past verify; convergence gets "
      "first crack, escalation follows the streak",
      {hex4(frame.lane_id), LogValue::of_unsigned(types::position_of(chains, frame.lane_id).value_or(0)),
       LogValue::of_signed(chains.genesis_osc)});
  const auto known = app.signer_lanes.find({chains.friendship_id, frame.signer});
  if (known != app.signer_lanes.end() && known->second != frame.lane_id) {
    logging::info(
        "LANE: garbage on lane {} from a signer that has moved to a newer lane \u2014 a retired lane's straggler, not "
        "fork evidence",
        {hex4(frame.lane_id)});
    return;
  }
  if (chains.group || !sender.contact) {
    logging::info(
        "MOLECULE: garbage decrypt past verify on lane {} \u2014 held for the era owner's refresh, no pairwise re-key",
        {hex4(frame.lane_id)});
    return;
  }
  types::Contact& c = app.contacts[*sender.contact];
  if (c.inbound.garbage_streak < 255) ++c.inbound.garbage_streak;
  reset_repair_backoff(c);
  const std::uint8_t streak = c.inbound.garbage_streak;
  if (streak < 2) return;
  if (c.sibling) {
    logging::info(
        "CHAIN FORK SUSPECTED: {} \u2014 {} consecutive garbage decrypts past chain-link verify \u2014 initiating sibling "
        "chain reset",
        {hex4(c.identity_hash), LogValue::of_unsigned(streak)});
    out.sibling_reset = true;
    return;
  }
  if (streak == 2) return;
  const std::int64_t now = network::process_time_base().now_ticks();
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (chains.genesis_osc > 0 && now - chains.genesis_osc < kFreshChainTicks) {
    logging::info("CHAIN FORK: garbage streak on a freshly-woven chain \u2014 era stragglers, holding the re-key");
    c.inbound.garbage_streak = 0;
  } else if (c.ceremony_owner && (keys == nullptr || *c.ceremony_owner != keys->ed25519_public_key())) {
    logging::info(
        "CHAIN FORK: garbage streak but this device does not own the ceremony \u2014 stale era suspected, awaiting "
        "sibling chain-sync");
    c.inbound.garbage_streak = 0;
  } else {
    logging::info(
        "CHAIN FORK SUSPECTED: {} \u2014 {} consecutive garbage decrypts past chain-link verify \u2014 initiating friend "
        "re-key",
        {hex4(c.identity_hash), LogValue::of_unsigned(streak)});
    out.friend_rekey = true;
  }
}

// The strands of the rows of ours the sender had seen; none when one is missing.
std::optional<std::vector<base::Bytes>> braid_strands(const types::FriendshipChains& chains, const Id32& lane,
                                                      const conversation::Conversation& conversation,
                                                      std::vector<std::int64_t> stamps, std::int64_t& missing) {
  std::sort(stamps.begin(), stamps.end());
  const bool hashed = types::braid_for(chains, lane) >= 2;
  std::vector<base::Bytes> strands;
  strands.reserve(stamps.size());
  for (const std::int64_t stamp : stamps) {
    const auto& rows = conversation.rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [stamp](const conversation::MessageRow& r) {
      return r.is_outgoing && r.timestamp == stamp;
    });
    if (row == rows.end()) {
      missing = stamp;
      return std::nullopt;
    }
    base::Bytes key = conversation::row_payload_bytes(*row);
    if (hashed) {
      const Id32 h = types::strand_hash(static_cast<std::uint64_t>(stamp), key);
      key.assign(h.begin(), h.end());
    }
    strands.push_back(std::move(key));
  }
  return strands;
}

// Whether the conversation holds a row received at `time` (in a group, from `author`).
bool holds_received_row(const conversation::Conversation& conv, std::int64_t time, const std::optional<Id32>& author) {
  return std::ranges::any_of(conv.rows, [&](const conversation::MessageRow& r) {
    return !r.is_outgoing && r.timestamp == time && (!author || !r.author || r.author == author);
  });
}

// Moves the sender's lane over the frame.
void advance_received_lane(AppState& app, types::FriendshipChains& chains, const DecryptedChatFrame& frame,
                           std::span<const base::Bytes> strands, const FrameSender& sender, bool stale,
                           InboundOutcome& out) {
  base::Clock& clock = app.clock();
  const base::ByteView plaintext(frame.plaintext.data(), frame.plaintext.size());
  types::set_last_ident(chains, frame.lane_id, plaintext, clock);
  types::record_weave(chains, frame.orven_time, out.msg_hp, plaintext, clock);
  out.head_before = types::newest_key_of(chains, frame.lane_id);
  std::vector<base::ByteView> parts(strands.begin(), strands.end());
  types::advance_lane(chains, frame.lane_id, qxd::OrvenTime::e6(frame.orven_time), parts, plaintext, clock);
  if (!out.redelivery) {
    if (!stale) types::set_last_received_time(chains, frame.lane_id, frame.orven_time);
    const bool current = types::lane_in_current_era(chains, frame.lane_id);
    if (current) {
      ++chains.rows_since_ratchet;
      if (chains.retired) {
        const std::uint32_t grace = chains.retired->grace;
        const std::uint64_t index = chains.retired->index;
        if (grace > 0) chains.retired->grace = grace - 1;
        if (grace <= 1 && types::drop_prior_era_lanes(chains, clock)) {
          logging::info("ERA: retired era #{} dropped \u2014 {} current-era frames seen, keys zeroized, lanes removed",
                        {LogValue::of_unsigned(index), LogValue::of_unsigned(types::kRetiredGrace)});
        }
      }
      if (chains.rows_since_ratchet != 0 && chains.rows_since_ratchet % 256 == 0 && !chains.pending) {
        out.cadence = true;
      }
    }
  }
  types::set_last_received_hash(chains, frame.lane_id, out.msg_hp, clock);
  logging::info("CHAT: Updated hash chain for {} - msg_hp={}...", {hex4(sender.party), hex8(out.msg_hp)});
}

}  // namespace

FrameSender contact_sender(const AppState& app, std::size_t index) {
  const types::Contact& c = app.contacts[index];
  return FrameSender{index, c.identity_key, c.identity_hash, {}};
}

std::optional<FrameSender> group_frame_sender(AppState& app, const types::FriendshipChains& chains,
                                              const Id32& device) {
  StandingTest standing = [](const Id32&) { return false; };
  if (app.inbound.standing_member) {
    standing = [&app, &chains](const Id32& party) { return app.inbound.standing_member(app, chains.friendship_id, party); };
  }
  if (const auto index = friend_for_chains(app.contacts, device, app.friendships, chains.friendship_id, standing)) {
    return contact_sender(app, *index);
  }
  const FoldedPeer* peer = folded_member_of_device(app, chains.friendship_id, device);
  if (peer == nullptr || std::ranges::find(chains.participants, peer->member_id) == chains.participants.end()) {
    return std::nullopt;
  }
  return FrameSender{std::nullopt, peer->member_id, peer->identity, {peer->members.begin(), peer->members.end()}};
}

bool ack_reaches(const AppState& app, const FrameSender& sender) {
  return !sender.contact || app.contacts[*sender.contact].pubkey.has_value();
}

network::status::AckSendRequest ack_toward(const AppState& app, const FrameSender& sender, const Id32& signer,
                                           const network::SocketAddr& source) {
  network::status::AckSendRequest ack;
  ack.addr = source;
  if (sender.contact) {
    const types::Contact& c = app.contacts[*sender.contact];
    ack.relay_keys = sync::contact_device_keys(c);
    ack.recipient_key = c.pubkey.value_or(Id32{});
  } else {
    ack.relay_keys.assign(sender.fleet.begin(), sender.fleet.end());
    ack.recipient_key = signer;
  }
  return ack;
}

std::size_t row_text_chars(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char ch) { return (static_cast<std::uint8_t>(ch) & 0xC0) != 0x80; }));
}

std::string package_row_text(const conversation::ParsedPackage& package) {
  base::Bytes bytes;
  if (package.control) {
    bytes = conversation::encode_pk_value(*package.control);
  } else if (package.file) {
    bytes = conversation::encode_hashed_blob_payload(*package.file);
  } else {
    return package.body;
  }
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::size_t> landing_conversation(AppState& app, const types::FriendshipChains& chains,
                                                std::size_t contact, std::string_view shadow_line) {
  if (chains.group) {
    if (auto at = find_conversation_by_token(app.conversations, chains.friendship_id)) return at;
    app.conversations.push_back(conversation::Conversation::with_token(chains.friendship_id, chains.participants));
    return app.conversations.size() - 1;
  }
  conversation::Conversation* c = materialize_conversation(app, contact);
  if (c == nullptr) return std::nullopt;
  const Id32 token = c->token;
  const Id32 derived = conversation::Conversation::from_participants(chains.participants).token;
  if (derived != token) logging::info(shadow_line, {hex4(derived), hex4(token)});
  return find_conversation_by_token(app.conversations, token);
}

void accept_chat_frame(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out) {
  const std::optional<std::size_t> at = friendship_index(app, frame.token);
  if (!at) {
    logging::info("CHAT: decrypted frame's friendship vanished (token {}...) \u2014 dropped", {hex8(frame.token)});
    return;
  }
  const types::FriendshipChains& seen = app.friendships[*at].second;
  std::optional<FrameSender> sender;
  if (seen.group) {
    sender = group_frame_sender(app, seen, frame.signer);
    if (!sender) {
      logging::info("MOLECULE: decrypted frame's signer is no standing member's device \u2014 dropped (token {}...)",
                    {hex8(frame.token)});
      return;
    }
  } else if (const std::optional<std::size_t> index = friend_sender(app, seen, frame)) {
    sender = contact_sender(app, *index);
  } else {
    return;
  }
  if (sender->contact) {
    const types::Contact& c = app.contacts[*sender->contact];
    if (!contact_holds_device(c, frame.signer) || c.locked_out) {
      logging::info("CHAT: decrypted frame's signer lost trust mid-flight \u2014 dropped");
      return;
    }
  }
  const auto& labels = seen.lane_labels;
  if (std::find(labels.begin(), labels.end(), frame.lane_id) == labels.end() ||
      types::check_prev_hash(seen, frame.lane_id, frame.prev_hp)) {
    logging::info(
        "CHAT: braid decrypt landed on moved lane state (era adopt / fork) \u2014 dropped; a live frame re-enters clean "
        "thru the arm");
    return;
  }
  const bool stale = types::received_since(seen, frame.lane_id, frame.orven_time);
  const bool again = types::received_at(seen, frame.lane_id, frame.orven_time);
  // A group's conversation is found by its id; only a friendship's needs the contact.
  const std::optional<std::size_t> conv = landing_conversation(
      app, app.friendships[*at].second, sender->contact.value_or(app.contacts.size()), kShadowSeamLine);
  if (!conv) return;

  types::FriendshipChains& chains = app.friendships[*at].second;
  const base::ByteView plaintext(frame.plaintext.data(), frame.plaintext.size());
  auto parsed = conversation::parse_message_package(plaintext);
  if (!parsed) {
    lane_fork(app, chains, frame, *sender, parsed.error(), out);
    if (out.sibling_reset || out.friend_rekey) out.contact = sender->contact;
    return;
  }
  types::Contact* contact = sender->contact ? &app.contacts[*sender->contact] : nullptr;
  if (contact != nullptr) contact->inbound.garbage_streak = 0;
  app.signer_lanes[{chains.friendship_id, frame.signer}] = frame.lane_id;

  if (chains.group) {
    if (!parsed->group) {
      logging::info("MOLECULE: frame without attribution \u2014 dropped");
      return;
    }
    if (parsed->group->sender != sender->party) {
      logging::info("MOLECULE: attribution mismatch \u2014 signer resolves {} but the package claims {}; dropped",
                    {hex4(sender->party), hex4(parsed->group->sender)});
      return;
    }
  }
  std::string text = package_row_text(*parsed);
  const bool probe = parsed->control && parsed->control->tag == 0;
  logging::info("CHAT: Decrypted message from {} ({}, {} chars, incorporated_hp={}...)",
                {hex4(sender->party), LogValue::of_text(probe ? "chain-weave probe" : "text"),
                 LogValue::of_unsigned(row_text_chars(text)), hex8(parsed->incorporated_hp)});

  const Id32 plaintext_hash = primitives::blake3(plaintext);
  const Id32 msg_hp = crypto::message_hash(frame.prev_hp, plaintext_hash, frame.orven_time);

  std::int64_t missing = 0;
  auto strands = braid_strands(chains, frame.lane_id, app.conversations[*conv], parsed->weave_stamps, missing);
  if (!strands) {
    logging::info(
        "LANE: braid strand miss from {} \u2014 no outgoing row at orven_time {} yet; holding this frame (no advance, no "
        "ACK)",
        {hex4(sender->party), LogValue::of_signed(missing)});
    if (contact != nullptr) reset_repair_backoff(*contact);
    conversation::Conversation& c = app.conversations[*conv];
    if (!c.history || c.history->hist_complete) {
      logging::info("LANE: strand miss arms the history walk \u2014 the friend holds our missing row(s)");
      c.history = conversation::HistoryState::armed();
    }
    return;
  }

  out.contact = sender->contact;
  out.conversation = conv;
  out.friendship_id = chains.friendship_id;
  out.group = chains.group;
  // The lane's own stamp again is a re-encrypt; an earlier one is a
  // re-delivery only when its row is here: a row its sender encrypted after a
  // later-stamped one (it waited behind it) is new.
  out.redelivery = again || (stale && holds_received_row(app.conversations[*conv], frame.orven_time,
                                                          chains.group ? std::optional<Id32>(sender->party)
                                                                       : std::nullopt));
  out.plaintext_hash = plaintext_hash;
  out.msg_hp = msg_hp;
  advance_received_lane(app, chains, frame, *strands, *sender, stale, out);

  std::vector<types::GapEntry> waiting = take_frames_waiting_on(chains, msg_hp);
  if (!waiting.empty()) {
    logging::info("CHAT: gap filled \u2014 replaying {} buffered message(s) after msg_hp={}...",
                  {LogValue::of_unsigned(waiting.size()), hex8(msg_hp)});
    if (contact != nullptr) {
      contact->inbound.gap_fingerprint = 0;
      contact->inbound.gap_count = 0;
    }
    for (const types::GapEntry& entry : waiting) out.replay.push_back(replay_event(entry, frame.token));
  }
  out.sender = std::move(*sender);
  out.snapshot = chains;
  out.package = std::move(*parsed);
  out.row_text = std::move(text);
  out.accepted = true;
}

}  // namespace qorvat::app
