// The ceremony frames the command loop sends: the offer as given, the KEM
// response and the completion built and signed here, each on every path.

#include "qorvat/network/status/ceremony_sends.hpp"

#include <algorithm>
#include <utility>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;
using qxd::Kind;
using qxd::QxdType;

using logging::info;

// The bytes are copied out of the view, so the value owns its data and doesn't depend on the
// request it was read from.
QxdType bytes_of(Kind kind, base::ByteView b) { return QxdType::bytes(kind, base::Bytes(b.begin(), b.end())); }

// `d` names, each followed by its value.
void add_named(qxd::QxdSection& s, std::string_view field, std::initializer_list<std::pair<const char*, QxdType>> pairs) {
  // Names and values end up in one flat list, so a reader must take them in twos: the seven
  // ciphertexts below become 14 entries, name first. An odd number of values would shift the pairs
  // after it.
  std::vector<QxdType> values;
  values.reserve(pairs.size() * 2);
  for (const auto& [name, value] : pairs) {
    values.push_back(QxdType::d(name));
    values.push_back(value);
  }
  s.add_field(field, std::move(values));
}

// The header both documents share, the section added, built and signed.
std::expected<base::Bytes, std::string> signed_document(qxd::QxdSection section, std::string_view label,
                                                        std::int64_t now, const Key32& provenance,
                                                        const Key32& signer, const base::Secret<32>& seed,
                                                        const qxd::DeviceKeys* installed) {
  // The time is the caller's `now`, not one the builder picks, so it stays under the control of
  // the clock the caller uses. The section has to be in the builder before build_ceremony_frame
  // signs, or the signature would not cover it.
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(QxdType::e(qxd::OrvenTime::e6(now)));
  b.with_provenance_hash(provenance);
  b.add_section(std::move(section));
  return wire::build_ceremony_frame(b, label, signer, seed.span(), installed);
}

}  // namespace

// Only builds: nothing is sent or logged here, and the time and installed keys come in as
// arguments. A failure comes back as text, which send_signed logs.
std::expected<base::Bytes, std::string> build_clutch_kem_response(const ClutchKemResponseRequest& r, std::int64_t now,
                                                                  const qxd::DeviceKeys* installed) {
  qxd::QxdSection s{"clutch_kem_response"};
  s.add_field("tok", {bytes_of(Kind::hg, r.tok)});
  s.add_field("target_hqc", {bytes_of(Kind::hb, r.target_hqc)});
  // The names matter because the type letters repeat: both frodo entries carry 'f', and ntru701,
  // sntrup761 and mlkem1024 all carry 'n'.
  add_named(s, "ciphertexts",
            {{"frodo976", QxdType::v('f', r.frodo976_ct)},
             {"frodo1344", QxdType::v('f', r.frodo1344_ct)},
             {"ntru701", QxdType::v('n', r.ntru701_ct)},
             {"sntrup761", QxdType::v('n', r.sntrup761_ct)},
             {"mlkem1024", QxdType::v('n', r.mlkem1024_ct)},
             {"mceliece", QxdType::v('l', r.mceliece_ct)},
             {"hqc256", QxdType::v('c', r.hqc256_ct)}});
  // Here too the kind alone is not enough: p384, p256 and p521 share Kind::kp, so a value put
  // under the wrong name would still build.
  add_named(s, "ephemerals",
            {{"x25519", bytes_of(Kind::kx, r.x25519_eph)},
             {"p384", bytes_of(Kind::kp, r.p384_eph)},
             {"secp256k1", bytes_of(Kind::kk, r.secp256k1_eph)},
             {"p256", bytes_of(Kind::kp, r.p256_eph)},
             {"p521", bytes_of(Kind::kp, r.p521_eph)}});
  return signed_document(std::move(s), "ClutchKemResponse", now, r.provenance, r.signer_key, r.signing_seed,
                         installed);
}

std::expected<base::Bytes, std::string> build_clutch_complete(const ClutchCompleteRequest& r, std::int64_t now,
                                                              const qxd::DeviceKeys* installed) {
  qxd::QxdSection s{"clutch_complete"};
  s.add_field("tok", {bytes_of(Kind::hg, r.tok)});
  s.add_field("eggs_proof", {bytes_of(Kind::hg, r.eggs_proof)});
  return signed_document(std::move(s), "ClutchComplete", now, r.provenance, r.signer_key, r.signing_seed, installed);
}

CeremonySends::CeremonySends(std::shared_ptr<pt::SharedPtState> transfers, std::shared_ptr<udp::DatagramSocket> socket,
                             const RelayContext& relay, const primitives::Ed25519KeyPair& identity, base::Clock& clock,
                             InstalledDeviceKeys installed)
    : transfers_(std::move(transfers)),
      socket_(std::move(socket)),
      relay_(relay),
      identity_(identity),
      clock_(clock),
      installed_(std::move(installed)) {}

// Each request is sent in full, relay answers included, before the next is taken. An offer that
// arrives after the first loop has ended waits for the next call. CommandLoop::cycle awaits this,
// so a slow relay holds up the later steps of that cycle.
boost::asio::awaitable<void> CeremonySends::drain(CeremonyReceivers& rx) {
  while (auto r = rx.offers.try_recv()) co_await send_offer(std::move(*r));
  while (auto r = rx.kem_responses.try_recv()) co_await send_kem_response(std::move(*r));
  while (auto r = rx.completions.try_recv()) co_await send_complete(std::move(*r));
}

// Registers the frame with the transfer state, then sends the datagram that call returns. Anything
// further for this transfer comes from the tick in CommandLoop::transfer_pass.
void CeremonySends::send_direct(const base::Bytes& frame, const Route& to) {
  const base::Bytes first = transfers_->with([&](pt::PtState& s) {
    return pt::pt_send_or_queue(s, to.addr, to.alt_addr, frame, to.device_key);
  });
  (void)udp::udp_send_to(*socket_, first, to.addr);
  // Both addresses get the same datagram. The results are dropped on purpose of control flow: a
  // failed send to one address stops neither the other nor the relay copies that follow.
  if (to.alt_addr) (void)udp::udp_send_to(*socket_, first, *to.alt_addr);
}

// The offer arrives already built, so unlike the two signed frames it has no build failure to
// handle. The request is taken by value because the coroutine still reads it after each relay
// wait.
boost::asio::awaitable<void> CeremonySends::send_offer(ClutchOfferRequest r) {
  info("Status: Sending ClutchOffer to {} ({} bytes QXD) via PT/UDP",
       {LogValue::of_text(r.addr.to_text()), LogValue::of_unsigned(r.offer.size())});
  // The direct send comes before the relay loop so that waiting for relay answers cannot delay it.
  send_direct(r.offer, Route{r.relay_keys, r.addr, r.alt_addr, r.device_key});
  std::size_t delivered = 0;
  // Devices are tried one after another, and a failure is logged without ending the loop: with
  // three keys and the second failing, `delivered` ends at 2.
  for (const Key32& k : r.relay_keys) {
    auto sent = co_await relay_send_awaited(relay_, identity_, k, r.offer);
    if (sent) {
      ++delivered;
      info("RELAY: ClutchOffer delivered to {}", {LogValue::of_text(short_key(k))});
    } else {
      info("RELAY: ClutchOffer to {} did not land: {}", {LogValue::of_text(short_key(k)), LogValue::of_text(sent.error().message)});
    }
  }
  // Counts relay deliveries only; the outcome of the direct send is unknown here. With no relay
  // keys nothing was tried, so nothing is logged. The size is rounded down: 2047 bytes prints as
  // 1KB.
  if (!r.relay_keys.empty() && delivered == 0) {
    info("CLUTCH: offer reached NOBODY — {} device(s) all offline; waiting for the peer to wake (doorbell) rather than "
         "re-blasting {}KB",
         {LogValue::of_unsigned(r.relay_keys.size()), LogValue::of_unsigned(r.offer.size() / 1024)});
  }
}

boost::asio::awaitable<void> CeremonySends::send_kem_response(ClutchKemResponseRequest r) {
  // Static because send_signed takes the lines by reference and reads them after it has been
  // suspended. The placeholders must match what it passes: the error, then address and size, then
  // the short key, then the relay error.
  static constexpr SignedFrameLines kLines{
      "Status: Failed to build ClutchKemResponse: {}", "Status: Sending ClutchKemResponse to {} ({} bytes)",
      "RELAY: ClutchKemResponse relayed to {}", "RELAY: ClutchKemResponse did not land: {}"};
  // installed() is called for each response, so the document is built with what it returns at that
  // moment, not at construction.
  co_await send_signed(kLines, build_clutch_kem_response(r, qxd::OrvenTime::now(clock_), installed()),
                       Route{r.relay_keys, r.addr, r.alt_addr, r.device_key});
}

boost::asio::awaitable<void> CeremonySends::send_complete(ClutchCompleteRequest r) {
  // Same placeholder order as the lines for the KEM response, since send_signed fills both sets.
  static constexpr SignedFrameLines kLines{
      "Status: Failed to build ClutchComplete: {}", "Status: Sending ClutchComplete to {} ({} bytes)",
      "RELAY: ClutchComplete relayed to {}", "RELAY: ClutchComplete did not land: {}"};
  co_await send_signed(kLines, build_clutch_complete(r, qxd::OrvenTime::now(clock_), installed()),
                       Route{r.relay_keys, r.addr, r.alt_addr, r.device_key});
}

// `doc` and `to` are taken by value so they live in the coroutine across the relay waits; `lines`
// is a reference and must outlive them.
boost::asio::awaitable<void> CeremonySends::send_signed(const SignedFrameLines& lines,
                                                        std::expected<base::Bytes, std::string> doc, Route to) {
  // A failed build ends here before any path is used. The request has already left its queue, so
  // it is not tried again from here.
  if (!doc) {
    info(lines.failed, {LogValue::of_text(doc.error())});
    co_return;
  }
  info(lines.sending, {LogValue::of_text(to.addr.to_text()), LogValue::of_unsigned(doc->size())});
  send_direct(*doc, to);
  // Each relay copy is the very document sent directly, so all paths carry the same signature and
  // creation time. A device that can't be reached doesn't keep the later ones from being tried.
  for (const Key32& k : to.relay_keys) {
    auto sent = co_await relay_send_awaited(relay_, identity_, k, *doc);
    if (sent) info(lines.relayed, {LogValue::of_text(short_key(k))});
    else info(lines.not_landed, {LogValue::of_text(sent.error().message)});
  }
}

}  // namespace qorvat::network::status
