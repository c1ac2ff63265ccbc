/*
 * Takes a received document, applies it to the transfer state and collects the documents to send
 * back. Control messages go to the handler for their kind, while a spec must pass parsing, the
 * contact test and the signature check before it reaches the state. State is touched only inside
 * the `locked` callback, and parsing and signature checks stay outside it. The reply's `handled`
 * flag tells the caller whether the document was claimed here, which is separate from whether it
 * was accepted.
 */
#include "qorvat/network/pt/receive.hpp"

#include <optional>

#include "pt_log.hpp"
#include "qorvat/network/pt/feedback.hpp"
#include "qorvat/network/pt/inbound.hpp"

namespace qorvat::network::pt {

using detail::addr;
using detail::info;
using detail::num;

namespace {

// The position is checked first, so a message with too few values is refused rather than read past
// its end. The limit is exclusive and lets callers narrow the result without loss.
std::optional<std::uint64_t> value_below(const std::vector<qxd::QxdType>& v, std::size_t i, std::uint64_t limit) {
  if (i >= v.size()) return std::nullopt;
  auto n = v[i].try_u64();
  if (!n || *n >= limit) return std::nullopt;
  return *n;
}

// The sending half's answer to a control document; none when its values do not fit.
std::optional<std::vector<base::Bytes>> on_control(const PtLocked& locked, const ControlMessage& m, const Hash32& hp,
                                                   const Source& from) {
  std::vector<base::Bytes> out;
  switch (m.kind) {
    case ControlKind::ack: {
      auto sid = value_below(m.values, 0, 256);
      auto index = value_below(m.values, 1, std::uint64_t{1} << 32);
      if (!sid || !index) return std::nullopt;
      const AckInfo ack{hp, static_cast<std::uint32_t>(*index), static_cast<std::uint8_t>(*sid)};
      locked([&](PtState& s) { out = pt_on_ack(s, from, ack); });
      return out;
    }
    case ControlKind::nak: {
      auto indexes = qxd_values_to_u32s(m.values);
      if (!indexes) return std::nullopt;
      locked([&](PtState& s) { out = pt_on_nak(s, from, hp, *indexes); });
      return out;
    }
    case ControlKind::ctrl: {
      // Codes 0 to 3 are accepted.
      auto code = value_below(m.values, 0, 4);
      if (!code) return std::nullopt;
      locked([&](PtState& s) { pt_on_ctrl(s, from, hp, static_cast<std::uint8_t>(*code)); });
      return out;
    }
    case ControlKind::done: {
      // Success needs a nonzero first value. A missing or non-integer value counts as failure.
      const bool ok = !m.values.empty() && m.values.front().try_u64().value_or(0) != 0;
      if (!ok) info("PT: Transfer FAILED from {}", {addr(from.addr)});
      locked([&](PtState& s) { pt_on_complete(s, from, DoneInfo{ok, hp}); });
      return out;
    }
  }
  return std::nullopt;
}

// Whether this kind of refusal from `from` is to be written now.
bool admitted(const PtLocked& locked, std::string_view what, const SocketAddr& from) {
  // The decision is taken under the lock, but the caller writes its log line after the lock is
  // released. Code already inside `locked` asks the state directly instead of calling this.
  bool write = false;
  locked([&](PtState& s) { write = s.admit_refusal(what, from); });
  return write;
}

// The reason is part of the text given to admit_refusal, so refusals for different reasons are
// presented to it as different kinds.
void refuse_spec(const PtLocked& locked, const SocketAddr& from, std::string_view why) {
  if (!admitted(locked, "PT: SPEC REJECTED - " + std::string(why), from)) return;
  info("PT: SPEC REJECTED from {} - {}", {addr(from), detail::text(std::string(why))});
}

}  // namespace

DocumentReply pt_on_document(const PtLocked& locked, const IsContact& is_contact, base::ByteView doc,
                             const qxd::QxdHeader& header, const Source& source) {
  DocumentReply reply;
  const SocketAddr& from = source.addr;
  const auto hp_bytes = header.provenance_hash.bytes_payload();
  // find_pt_control fills its hash from this same field, so the length test here is what makes
  // dereferencing control->hash below valid.
  if (!hp_bytes || hp_bytes->size() != 32) return reply;
  if (auto control = find_pt_control(header)) {
    auto sent = on_control(locked, *control, *control->hash, source);
    if (!sent) return reply;
    reply.handled = true;
    reply.replies = std::move(*sent);
    return reply;
  }
  auto spec = parse_pt_spec(doc, header);
  // Another kind of document is left unclaimed for the caller. From here on the document is a spec
  // and counts as handled, even when it is refused without a reply.
  if (!spec && spec.error().kind == SpecErrorKind::not_a_spec) return reply;
  reply.handled = true;
  if (!spec) {
    refuse_spec(locked, from, spec.error().text);
    return reply;
  }
  // The contact test (a lookup) comes before the signature check: a stranger
  // costs no verification.
  const std::optional<Key32>& signer = spec->signer;
  if (!signer || !is_contact(*signer)) {
    std::optional<std::string> shown;
    if (signer) shown = base::to_hex(base::ByteView(signer->data(), 8));
    if (admitted(locked, "PT: SPEC REJECTED - sender not in contacts", from)) {
      info("PT: SPEC REJECTED from {} - sender not in contacts (pubkey: {})",
           {addr(from), detail::text(or_none_text(shown))});
    }
    return reply;
  }
  // The signature is checked with the header's signer key, the same key that just passed the
  // contact test.
  if (!pt_verify_spec(header, spec->spec)) {
    refuse_spec(locked, from, "signature does not verify over the SPEC digest");
    return reply;
  }
  const SpecInfo& s = spec->spec;
  base::Bytes ack;
  locked([&](PtState& state) {
    // A repeat is answered where the transfer is; from elsewhere, only one made
    // after every packet its key signed for this transfer moves it there.
    if (const auto known = pt_find_inbound(state.inbound, s, *signer)) {
      // Read before pt_signed_from runs, since that call can move the transfer to this source. The
      // call also stands first in the condition so that it runs for a repeat from the current
      // address too.
      const bool here = (*known)->from(source);
      if (pt_signed_from(state, *known, source, spec->created) || here) {
        ack = build_pt_ack(AckInfo{s.hash, kSpecIndex, s.sid}, *state.clock);
      } else if (state.admit_refusal("PT: SPEC REPEAT IGNORED", from)) {
        info("PT: SPEC repeat for stream '{}' from {} ignored - not newer than its last", {detail::letter(s.sid), addr(from)});
      }
      return;
    }
    // An empty ack means the spec was not taken on. Nothing is then logged as accepted and no
    // reply is sent, though the document stays handled.
    ack = pt_on_spec(state, source, s, *signer, spec->created);
    if (!ack.empty()) info("PT: SPEC accepted from {} - {} packets, {} bytes", {addr(from), num(s.count), num(s.total)});
  });
  if (!ack.empty()) reply.replies.push_back(std::move(ack));
  return reply;
}

// For a caller that already holds the hash. The result has the same form as
// build_pt_ack_for_bytes, with sid and index both 0.
base::Bytes pt_single_packet_ack(const Hash32& hash, base::Clock& clock) {
  return build_pt_ack(AckInfo{hash, 0, 0}, clock);
}

}  // namespace qorvat::network::pt
