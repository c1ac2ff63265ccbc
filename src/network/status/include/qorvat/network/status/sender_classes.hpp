#pragma once
// Which senders may send each kind of peer frame taken in a sender's name: the
// one table every receive path (UDP, relay, TCP, completed transfers) reads
// before a frame is verified, acknowledged or posted. A new kind gets its row
// here; a kind without a row is refused from everyone.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qorvat::network::status {

// Who a sender is to this device, least to most: each class also holds the
// ones below it (a sibling is a contact, a contact may send what members may).
enum class SenderClass : std::uint8_t {
  stranger,  // a key we do not know
  member,    // a device some group lists (or any contact)
  contact,   // a device of a friend or of our own fleet
  sibling,   // a device of our own fleet
};

std::string_view sender_class_name(SenderClass c);

struct KindRule {
  std::string_view kind;  // the frame's section name
  SenderClass least;      // the least class that may send it
  // Its handler is not idempotent: an exact repeat posts nothing and a frame
  // written outside the freshness window is refused. The other kinds' handlers
  // answer each copy (a sender asks again with the same frame when it lost the
  // answer, and a ceremony round resumed after a restart sends its offer as written).
  bool remembered = false;
};

inline constexpr KindRule kKindRules[] = {
    // Opening a friendship: anyone, at the strangers' rate.
    {"friend_knock", SenderClass::stranger},
    {"clutch_offer", SenderClass::stranger},
    // The rest of the ceremony, history, blind deposits and Wi-Fi Direct: contacts.
    {"clutch_kem_response", SenderClass::contact},
    {"clutch_complete", SenderClass::contact},
    {"hist_req", SenderClass::contact},
    {"hist_page", SenderClass::contact},
    {"wfd_cred", SenderClass::contact},
    {"blind_put", SenderClass::contact},
    {"blind_ack", SenderClass::contact},
    {"blind_get", SenderClass::contact},
    {"blind_srv", SenderClass::contact},
    {"av_req", SenderClass::contact},
    {"av_resp", SenderClass::contact},
    // Conversations and their attachments: contacts and group members (chat
    // frames and their acknowledgements further only for a group that lists the sender).
    {"msg", SenderClass::member},
    {"ack", SenderClass::member},
    {"attach_blob", SenderClass::member},
    {"attach_manifest", SenderClass::member},
    {"attach_chunk", SenderClass::member},
    {"attach_have", SenderClass::member},
    {"attach_req", SenderClass::member},
    // Replication inside the fleet: siblings only.
    {"chain_sync", SenderClass::sibling},
    {"chain_reset", SenderClass::sibling, true},
    {"chain_pull", SenderClass::sibling},
    {"chain_pull_miss", SenderClass::sibling},
    {"ckpt_root", SenderClass::sibling},
    {"ckpt_req", SenderClass::sibling},
    {"ckpt_state", SenderClass::sibling},
    {"focus", SenderClass::sibling, true},
    {"attn", SenderClass::sibling, true},
    {"depart_req", SenderClass::sibling, true},
    {"pigeon_chunk", SenderClass::sibling},
    {"pigeon_want", SenderClass::sibling},
    {"pigeon_ack", SenderClass::sibling},
};

// The least class that may send `kind`; none when no row names it.
constexpr std::optional<SenderClass> least_sender_class(std::string_view kind) {
  for (const KindRule& r : kKindRules) {
    if (r.kind == kind) return r.least;
  }
  return std::nullopt;
}

// Whether exact repeats of `kind` and its stale frames are refused.
constexpr bool kind_remembered(std::string_view kind) {
  for (const KindRule& r : kKindRules) {
    if (r.kind == kind) return r.remembered;
  }
  return false;
}

// Whether a sender of class `sender` may send `kind`.
constexpr bool class_may_send(SenderClass sender, std::string_view kind) {
  const std::optional<SenderClass> least = least_sender_class(kind);
  return least && static_cast<std::uint8_t>(sender) >= static_cast<std::uint8_t>(*least);
}

}  // namespace qorvat::network::status
