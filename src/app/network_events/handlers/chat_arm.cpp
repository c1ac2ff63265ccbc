// The chat frame arm: a verified frame from the wire becomes a decrypt job,
// a repeated acknowledgement, a held frame, or a logged drop.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/types/receive_marks.hpp"
#include "qorvat/app/lifecycle/braid_jobs.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/era_wrap_intake.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using ChatFrame = network::status::ChatMessage;
using types::EraStatus;
using types::Id32;

LogValue tag_or_none(std::optional<std::uint32_t> tag) { return LogValue::of_text(era_tag_text(tag)); }

LogValue tag_text(std::uint32_t tag) { return tag_or_none(tag); }

// Walks the alternatives of StatusUpdate from 0 until T is met, giving its place in the handler
// table at compile time. A T that is not an alternative fails to compile.
template <class T, std::size_t I = 0>
constexpr std::size_t kind_index() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, network::status::StatusUpdate>, T>) {
    return I;
  } else {
    return kind_index<T, I + 1>();
  }
}

// Who sent the frame, or none after the drop's line.
std::optional<FrameSender> frame_sender(AppState& app, const types::FriendshipChains& chains, const Id32& ours,
                                        const ChatFrame& m) {
  // In a group the signer decides who sent the frame. Between two parties the other participant is
  // taken as the sender, and on_chat_message checks the signer against that contact afterwards.
  if (chains.group) {
    std::optional<FrameSender> sender = group_frame_sender(app, chains, m.signer);
    if (!sender) {
      logging::info("MOLECULE: dropped frame \u2014 signer {}... is no standing member's device of {}",
                    {hex8(m.signer), hex4(chains.friendship_id)});
    }
    return sender;
  }
  const std::optional<Id32> peer = other_participant(chains.participants, ours);
  if (!peer) {
    logging::info("CHAT: Could not determine sender (not a 2-party chat or we're not a participant)");
    return std::nullopt;
  }
  const auto named = contact_name_by_identity(app.contacts, *peer);
  if (!named) {
    logging::info("CHAT: Contact not found for handle_hash {}...", {hex8(*peer)});
    return std::nullopt;
  }
  return contact_sender(app, named->index);
}

// The era class of the frame: its lane's era, else its tag's.
EraStatus frame_era(const types::FriendshipChains& chains, const ChatFrame& m) {
  return types::era_status_from_tag(types::peer_era_status(chains, m.lane), m.era, chains);
}

// The first row of the friend's (not ours) stamped `time`; rows are in time order.
const conversation::MessageRow* received_row_at(const conversation::Conversation& c, std::int64_t time) {
  // lower_bound lands on the first row stamped `time`, and rows of ours with the same stamp are
  // stepped over. With rows 5 ours, 7 ours, 7 theirs and time 7, the third is returned. The
  // pointer holds only while the rows are not changed.
  auto at = std::lower_bound(c.rows.begin(), c.rows.end(), time,
                             [](const conversation::MessageRow& r, std::int64_t t) { return r.timestamp < t; });
  for (; at != c.rows.end() && at->timestamp == time; ++at) {
    if (!at->is_outgoing) return &*at;
  }
  return nullptr;
}

// Stricter than received_row_at: a row marked recovered does not count, so a frame ahead of a gap
// whose row is here only as recovered goes to hold_ahead_of_gap instead of being answered.
bool holds_received_row(const conversation::Conversation& c, std::int64_t time) {
  auto at = std::lower_bound(c.rows.begin(), c.rows.end(), time,
                             [](const conversation::MessageRow& r, std::int64_t t) { return r.timestamp < t; });
  for (; at != c.rows.end() && at->timestamp == time; ++at) {
    if (!at->is_outgoing && !at->recovered) return true;
  }
  return false;
}

network::status::AckSendRequest repeated_ack(const AppState& app, const FrameSender& sender, const ChatFrame& m,
                                             const Id32& hash) {
  network::status::AckSendRequest ack = ack_toward(app, sender, m.signer, m.from);
  ack.tok = m.tok;
  ack.orven_time = m.time;
  ack.hash = hash;
  return ack;
}

// Answers a repeat without a decrypt job and without touching the chains, as the row already held
// supplies the hash. A repeat whose row is not held, or whose sender cannot be reached, gets only
// a log line.
void answer_duplicate(AppState& app, const FrameSender& sender, const conversation::Conversation& c,
                      const ChatFrame& m) {
  const std::int64_t time = static_cast<std::int64_t>(m.time);
  const conversation::MessageRow* row = received_row_at(c, time);
  if (row == nullptr || !ack_reaches(app, sender)) {
    logging::info("CHAT: Skipping duplicate from {} (orven_time {}) \u2014 row not held here and no stored ack_hash",
                  {hex4(sender.handle), LogValue::of_signed(time)});
    return;
  }
  if (!app.network_requests) return;
  // Sent again unchanged, since apply_message_ack on the sender's side is given this hash to
  // check.
  if (row->ack_hash) {
    app.network_requests->ack.send(repeated_ack(app, sender, m, *row->ack_hash));
    logging::info("CHAT: Re-ACKed duplicate from {} (orven_time {}) \u2014 our earlier ACK was likely lost",
                  {hex4(sender.handle), LogValue::of_signed(time)});
    return;
  }
  // A row that did not come through decryption may have no such hash, so the digest of its content
  // goes out instead. On the other side on_message_ack still looks for the row by its stamp.
  const Id32 stand_in = primitives::blake3(base::ByteView(
      reinterpret_cast<const std::uint8_t*>(row->content.data()), row->content.size()));
  app.network_requests->ack.send(repeated_ack(app, sender, m, stand_in));
  logging::info(
      "CHAT: Re-ACKed duplicate from {} (orven_time {}) with a content-hash stand-in \u2014 the row reached us by "
      "history page or sibling adopt, not this braid frame",
      {hex4(sender.handle), LogValue::of_signed(time)});
}

// memcpy is used because the bytes need not be aligned for a 64-bit read. The result depends on
// the machine's byte order, so it suits a local fingerprint and not a value to send.
std::uint64_t first_word(const Id32& v) {
  std::uint64_t w = 0;
  std::memcpy(&w, v.data(), sizeof w);
  return w;
}

// The frame came ahead of its predecessor: marked on the sender's contact (a
// group member known only by its fleet has none) and held.
void hold_ahead_of_gap(types::FriendshipChains& chains, const FrameSender& sender, types::Contact* contact,
                       conversation::Conversation& c, const Id32& expected, ChatFrame& m) {
  logging::info("CHAT: Hash chain gap from {} - expected prev {}..., got {}... \u2014 buffering (ahead of us)",
                {hex4(sender.handle), hex8(expected), hex8(m.prev)});
  if (contact != nullptr) {
    // Marks this particular gap: the same pair of received and expected hashes gives the same
    // value again, while another pair almost surely differs.
    contact->inbound.gap_fingerprint = first_word(m.prev) ^ first_word(expected);
    // Stops at 65535 instead of wrapping to 0, which would make a long run of gaps look new.
    if (contact->inbound.gap_count < 0xFFFF) ++contact->inbound.gap_count;
    contact->last_ping_at.reset();
    contact->ping_backoff = 0;
  }
  // Armed only for a friend's chat, and only if no walk is under way: a history whose
  // hist_complete is still false is left to run on.
  if (contact != nullptr && !contact->sibling && !chains.group && (!c.history || c.history->hist_complete)) {
    logging::info("CHAT: gap arms the history walk \u2014 the friend holds the missing row(s)");
    c.history = conversation::HistoryState::armed();
  }
  // Moves the ciphertext out of the event. The lane, stamp, previous hash, signer and address go
  // along, so the frame can be taken up again without the event.
  types::buffer_gap_frame(chains, types::GapEntry{std::move(m.data), m.lane, static_cast<std::int64_t>(m.time), m.prev,
                                                  carried_frame_values(m.signer, m.from)});
}

// Queues the decryption for the braid worker; the chains are not advanced here. The caller must
// already have opened the lane and found that the frame follows directly on the last one.
void post_decrypt(AppState& app, const types::FriendshipChains& chains, const FrameSender& sender, ChatFrame& m) {
  logging::info("CHAT: Received message from {} (orven_time {}), {} bytes ciphertext",
                {hex4(sender.handle), LogValue::of_unsigned(m.time), LogValue::of_unsigned(m.data.size())});
  const types::Lane* lane = types::lane_of(chains, m.lane);
  if (lane == nullptr) {
    logging::info("CHAT: Sender chain not found");
    return;
  }
  if (!app.worker_channels) return;
  // ident is a view into the chains, so its bytes are copied for a job that outlives this call.
  const base::ByteView ident = types::last_ident_of(chains, m.lane);
  // The token, address and signer ride along as an opaque value, so that the job carries them
  // without the event. m.data is moved in, which is why its size was logged first.
  crypto::ChainDecryptJob job{app.worker_channels->chain_decryption.tx,
                              *lane,
                              m.lane,
                              m.prev,
                              base::Opaque::of(ChatFrameValues{m.tok, m.from, m.signer}),
                              base::Bytes(ident.begin(), ident.end()),
                              std::move(m.data),
                              static_cast<std::int64_t>(m.time),
                              app.event_wake};
  post_braid_job(app.braid_worker, std::move(job));
}

// Steps that change the chains: the pending era promoted, the lane opened.
// False after the drop's line.
bool settle_era_and_lane(AppState& app, StatusCall& call, std::size_t record, const FrameSender& sender,
                         const ChatFrame& m) {
  auto& [id, chains] = app.friendships[record];
  const EraStatus era = frame_era(chains, m);
  if (era == EraStatus::pending) {
    const std::size_t pendings = chains.pending_rows.size();
    // A frame under the pending era shows that the peer already uses it, so our side follows at
    // once.
    if (auto cut = types::rotate_era(chains, network::process_time_base(), app.clock())) {
      logging::info("ERA: cut over {} \u2192 {} on the peer's first frame \u2014 {} pending(s) re-serve on the "
                    "fresh lane",
                    {tag_text(cut->retired_tag), tag_text(cut->current_tag), LogValue::of_unsigned(pendings)});
      // Only a group's records dropped by the cut are queued again here.
      if (chains.group) requeue_dropped_records(app, id, cut->dropped);
      call.era_cut_over_chains.push_back(id);
    }
  } else if (era == EraStatus::none) {
    logging::info(
        "CHAT: frame tagged era {} from {} \u2014 ours {}, retired {}, pending {} \u2014 dropped (stale/unknown era, "
        "not fork evidence)",
        {tag_text(m.era.value_or(0)), hex4(sender.handle), tag_or_none(types::era_tag(chains)),
         tag_or_none(chains.retired ? std::optional(chains.retired->tag) : std::nullopt),
         tag_or_none(chains.pending ? std::optional(chains.pending->tag) : std::nullopt)});
    if (chains.group) call.stale_era_groups.push_back(id);
    return false;
  }
  // `era` is the status from before the cut: a frame judged pending now belongs to the current
  // era, so only a retired one opens its lane under the retired selector.
  const std::uint8_t selector = era == EraStatus::retired ? types::kRetiredEra : types::kCurrentEra;
  if (!types::open_lane(chains, m.lane, selector)) {
    logging::info("CHAT: frame for pre-lane chains (no root) \u2014 dropped; re-clutch re-mints");
    return false;
  }
  return true;
}

// The flag makes later calls return early, so the contact is saved on its first tagged frame and
// not on each one.
void note_era_capable(AppState& app, types::Contact& contact, const ChatFrame& m) {
  if (!m.era || contact.era_cap) return;
  contact.era_cap = true;
  logging::info("ERA: {} is era-capable (first tagged frame)", {hex4(contact.identity_hash)});
  (void)app::era::save_contact_now(app, contact);
}

}  // namespace

// Eight hex digits and the terminator fill the 9 bytes; 0x2a prints as 0000002a.
std::string era_tag_text(std::optional<std::uint32_t> tag) {
  if (!tag) return "none";
  char text[9];
  std::snprintf(text, sizeof text, "%08x", *tag);
  return text;
}

// sibling_party stays empty without device keys, and the key is optional as well, so callers must
// test each id before using it.
OwnIds own_ids(AppState& app) {
  OwnIds own{types::party_id(app.identity, false), std::nullopt};
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) {
    own.sibling_party = types::sibling_party_id(keys->ed25519_public_key());
  }
  return own;
}

// The user's own key is tried first, so it wins should both ids be among the participants.
std::optional<Id32> own_participant(const OwnIds& own, std::span<const Id32> participants) {
  for (const std::optional<Id32>& id : {own.key, own.sibling_party}) {
    if (id && std::ranges::find(participants, *id) != participants.end()) return id;
  }
  return std::nullopt;
}

// Returns a position, not a reference, so callers can reach the record anew after calls that are
// handed the whole app. The position holds only while the list keeps its order.
std::optional<std::size_t> chains_record_for_token(const types::FriendshipList& friendships, const Id32& token) {
  for (std::size_t i = 0; i < friendships.size(); ++i) {
    if (friendships[i].second.token == token) return i;
  }
  return std::nullopt;
}

// A list of any size but two gives none, which keeps larger groups out of the two-party path. The
// result is also none if ours is in neither place.
std::optional<Id32> other_participant(std::span<const Id32> participants, const Id32& ours) {
  if (participants.size() != 2) return std::nullopt;
  if (participants[0] == ours) return participants[1];
  if (participants[1] == ours) return participants[0];
  return std::nullopt;
}

std::optional<NamedContact> contact_name_by_identity(std::span<const types::Contact> contacts, const Id32& identity) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    if (c.identity_key != identity) continue;
    return NamedContact{i, c.published_name.empty() ? zemk::pseudonym_words(identity) : c.published_name};
  }
  return std::nullopt;
}

// A contact matches when it is no sibling, holds the device, is a participant of those chains and
// passes `standing`, if one is given. The first match wins, so the contacts' order decides when
// several qualify.
std::optional<std::size_t> friend_for_chains(std::span<const types::Contact> contacts, const Id32& device,
                                             const types::FriendshipList& friendships, const Id32& chains_id,
                                             const StandingTest& standing) {
  const auto record = std::ranges::find(friendships, chains_id, &std::pair<Id32, types::FriendshipChains>::first);
  if (record == friendships.end()) return std::nullopt;
  const auto& parts = record->second.participants;
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const types::Contact& c = contacts[i];
    if (c.sibling || !contact_holds_device(c, device)) continue;
    if (std::ranges::find(parts, c.identity_key) == parts.end()) continue;
    if (standing && !standing(c.identity_key)) continue;
    return i;
  }
  return std::nullopt;
}

// Settles the sender, then the era and lane, then the landing conversation, and last the link to
// the previous frame. Only a frame that directly follows the lane's last one reaches post_decrypt;
// ahead of a gap, repeats are answered and others held. The payload may be moved out of m, so the
// event is spent afterwards.
void on_chat_message(AppState& app, StatusCall& call, ChatFrame& m) {
  if (!app.identity.user_identity_seed) {
    logging::info("CHAT: No user_identity_seed - cannot decrypt");
    return;
  }
  const OwnIds own = own_ids(app);
  const std::optional<std::size_t> at = chains_record_for_token(app.friendships, m.tok);
  if (!at) {
    logging::info("CHAT: No friendship found for conversation_token {}...", {hex8(m.tok)});
    std::size_t from = 0;
    const bool group_token = groups::find_roster_by_token(app.molecules, from, m.tok) != nullptr;
    // A group token is kept off chainless_tokens, the list from which ask_fleet_for_chainless
    // starts a pull or a re-key. A friendship's token is listed once per call, however many frames
    // carry it.
    if (group_token) {
      logging::info("MOLECULE: frame for token {}... arrived before its chains loaded \u2014 dropped (no rekey probe)",
                    {hex8(m.tok)});
    } else if (std::ranges::find(call.chainless_tokens, m.tok) == call.chainless_tokens.end()) {
      call.chainless_tokens.push_back(m.tok);
    }
    return;
  }
  const std::size_t record = *at;
  const std::optional<Id32> ours = own_participant(own, app.friendships[record].second.participants);
  if (!ours) {
    logging::info("CHAT: we are not a participant in these chains");
    return;
  }
  // Who sent it and whether the signing device speaks for them are settled
  // before the frame may change anything: a foreign or refused device must not
  // move an era or mark a contact.
  const std::optional<FrameSender> sender = frame_sender(app, app.friendships[record].second, *ours, m);
  if (!sender) return;
  // A contact's devices are its own; a member known only by its fleet was
  // judged by the group's trust when it was found.
  if (sender->contact) {
    const types::Contact& c = app.contacts[*sender->contact];
    if (!contact_holds_device(c, m.signer) || c.locked_out) {
      logging::info(
          "CHAT: dropped frame from {} \u2014 signer {}... is not a trusted device of this conversation "
          "(refused/locked/unfolded)",
          {hex4(c.identity_hash), hex8(m.signer)});
      return;
    }
  }
  // A frame of an era not known here (or of a group without its keys yet) may
  // be of the one a wrap being opened brings.
  if (const auto& [id, chains] = app.friendships[record];
      chains.group && (frame_era(chains, m) == EraStatus::none || !chains.lane_root) && hold_for_era_wrap(app, id, m)) {
    // Tried before settle_era_and_lane, which would drop such a frame for its unknown era or
    // missing root.
    return;
  }
  if (!settle_era_and_lane(app, call, record, *sender, m)) return;
  types::Contact* contact = sender->contact ? &app.contacts[*sender->contact] : nullptr;
  if (contact != nullptr) note_era_capable(app, *contact, m);

  if (contact != nullptr && contact->sibling && !app.friendships[record].second.group && !own.sibling_party) return;
  // A group's conversation is found by its id; only a friendship's needs the contact.
  const std::optional<std::size_t> conv = landing_conversation(
      app, app.friendships[record].second, sender->contact.value_or(app.contacts.size()), kShadowSeamLine);
  if (!conv) return;

  // The record, contact and conversation are reached again by position after landing_conversation,
  // which was handed the whole app.
  types::FriendshipChains& chains = app.friendships[record].second;
  contact = sender->contact ? &app.contacts[*sender->contact] : nullptr;
  conversation::Conversation& c = app.conversations[*conv];
  const std::int64_t time = static_cast<std::int64_t>(m.time);
  // check_prev_hash returns the expected hash only on a mismatch, so an empty result means the
  // frame follows on. Take a lane expecting H2: a frame with prev H2 goes to post_decrypt, one
  // with prev H3 takes the gap branch.
  const std::optional<Id32> expected = types::check_prev_hash(chains, m.lane, m.prev);
  const bool gap = expected.has_value();
  // Ahead of a gap, the lane's own stamp again is a repeat. Any other frame
  // (one its sender encrypted after a later-stamped one, or a row sent again
  // under a fresh era) waits for the frame before it; when its row is here it
  // is answered too.
  if (gap) {
    if (types::received_at(chains, m.lane, time)) {
      answer_duplicate(app, *sender, c, m);
    } else if (holds_received_row(c, time)) {
      answer_duplicate(app, *sender, c, m);
      // Kept as well as answered: the row is here, but the lane has yet to pass this frame before
      // its successors can link up.
      types::buffer_gap_frame(chains, types::GapEntry{std::move(m.data), m.lane, time, m.prev,
                                                      carried_frame_values(m.signer, m.from)});
    } else {
      hold_ahead_of_gap(chains, *sender, contact, c, *expected, m);
    }
    return;
  }
  post_decrypt(app, chains, *sender, m);
}

// Places both the chat arm and on_message_ack. std::get throws if the event is of another type, so
// the table must be entered with the event's own index.
void install_chat_arms(StatusHandlers& handlers) {
  handlers[kind_index<ChatFrame>()] = [](AppState& app, StatusCall& call,
                                                            network::status::StatusUpdate& u) {
    on_chat_message(app, call, std::get<ChatFrame>(u));
  };
  handlers[kind_index<network::status::MessageAck>()] =
      [](AppState& app, StatusCall& call, network::status::StatusUpdate& u) {
        on_message_ack(app, call, std::get<network::status::MessageAck>(u));
      };
}

}  // namespace qorvat::app
