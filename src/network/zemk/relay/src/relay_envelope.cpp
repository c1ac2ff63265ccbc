/*
 * Opens relayed envelopes in two ways that share one field reader. One verifies the signature and
 * then reads the fields; the other reads them unverified, judges them against the admission, and
 * calls the first only at the end. Fields read before verification serve only to refuse, since
 * what is returned comes from the verified pass, so an accepted message is parsed twice.
 */
#include "qorvat/network/zemk/relay/relay_envelope.hpp"

#include <algorithm>

#include "qorvat/network/wire/envelope.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::zemk {

namespace {

using Key32 = std::array<std::uint8_t, 32>;

template <class Value>
std::optional<Key32> key_of(const Value& v) {
  const auto b = v.bytes_payload();
  if (!b || b->size() != 32) return std::nullopt;
  Key32 k;
  std::copy(b->begin(), b->end(), k.begin());
  return k;
}

// The envelope's fields read without checking the signature.
struct Unverified {
  Key32 sender{};
  Key32 recipient{};
  bool has_recipient = false;
  std::int64_t created = 0;
  base::Bytes inner;
};

// Fails without a 32-byte signer key or a usable payload; a missing recipient or creation time is
// left for the caller to judge.
std::optional<Unverified> read_fields(const qxd::QxdHeader& header, const qxd::QxdSection& section) {
  Unverified out;
  if (!header.signer_pubkey) return std::nullopt;
  const auto sender = key_of(*header.signer_pubkey);
  if (!sender) return std::nullopt;
  out.sender = *sender;
  out.created = wire::header_ticks(header);
  bool payload = false;
  for (const qxd::QxdField& f : section.fields) {
    // Only the first `payload` counts: an unusable one fails the whole read, and a later one is
    // ignored.
    if (f.name == "payload" && !payload) {
      if (f.values.empty()) return std::nullopt;
      const auto* wrapped = f.values.front().get_if<qxd::Wrapped>();
      if (!wrapped || wrapped->bytes.empty() || f.values.front().kind() != qxd::Kind::v) return std::nullopt;
      out.inner = wrapped->bytes;
      payload = true;
    } else if (f.name == "recipient" && !out.has_recipient && !f.values.empty()) {
      // A value that is not 32 bytes is passed over, so a later well-formed `recipient` can still
      // count.
      if (const auto k = key_of(f.values.front())) {
        out.recipient = *k;
        out.has_recipient = true;
      }
    }
  }
  if (!payload) return std::nullopt;
  return out;
}

RelayEnvelope envelope_of(Unverified u) {
  return RelayEnvelope{u.sender, u.recipient, u.created, std::move(u.inner)};
}

}  // namespace

std::optional<RelayEnvelope> open_relay_envelope(base::ByteView message) {
  auto env = wire::open_any_envelope("relay envelope", message);
  if (!env) return std::nullopt;
  auto fields = read_fields(env->header, env->section);
  if (!fields) return std::nullopt;
  fields->sender = env->sender;
  return envelope_of(std::move(*fields));
}

std::expected<RelayEnvelope, RelayRefusal> open_relay_envelope_for(base::ByteView message,
                                                                   const RelayAdmission& admission) {
  const RelayRefusal malformed{RelayRefusalKind::malformed, "not a valid signed relay envelope"};
  auto header = qxd::QxdHeader::parse(message);
  if (!header) return std::unexpected(malformed);
  auto section = qxd::QxdSection::parse_at(header->toc, message, header->header_length);
  if (!section) return std::unexpected(malformed);
  auto fields = read_fields(*header, *section);
  if (!fields) return std::unexpected(malformed);
  // An empty is_known admits nobody.
  if (!admission.is_known || !admission.is_known(fields->sender)) {
    return std::unexpected(RelayRefusal{RelayRefusalKind::stranger, "signer is no contact's or group member's device"});
  }
  // Checking has_recipient keeps an absent recipient, left as zeros, from being compared as a key.
  if (!fields->has_recipient || fields->recipient != admission.own_key) {
    return std::unexpected(RelayRefusal{RelayRefusalKind::not_for_us, "addressed to another device"});
  }
  // Five minutes become 300 s of ticks, both ends included: an envelope created 300 s ago or dated
  // 300 s ahead passes, one 301 s off is stale. A creation time of 0 is refused whatever the clock
  // says.
  const std::int64_t window = std::chrono::seconds(kRelayFreshness).count() * qxd::OrvenTime::ticks_per_second;
  const bool fresh = fields->created != 0 && fields->created <= admission.now_ticks + window &&
                     fields->created >= admission.now_ticks - window;
  if (!fresh) return std::unexpected(RelayRefusal{RelayRefusalKind::stale, "creation time outside the window"});
  auto verified = open_relay_envelope(message);
  // The key that verified must be the one is_known accepted above, or the admission would have
  // judged another signer.
  if (!verified || verified->sender != fields->sender) {
    return std::unexpected(RelayRefusal{RelayRefusalKind::bad_signature, "signature does not verify"});
  }
  return std::move(*verified);
}

}  // namespace qorvat::network::zemk
