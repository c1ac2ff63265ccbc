// What the discovery service and its relay send this device: replies to its
// requests (verified, refusals read, a relay's reach) and relayed envelopes as
// the pipe opens them. The first byte picks the reader and whether the harness
// signs the rest as the service (or a sender) would: raw bytes test the
// signature checks, signed ones the readers behind them. An envelope the
// harness builds from the input opens to exactly that frame and signer.

#include "harness.hpp"
#include "signed_input.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/zemk/relay/relay_envelope.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "service_client/zemk_calls.hpp"

namespace {

using namespace qorvat::network::zemk;

const primitives::Ed25519KeyPair& service_key() {
  static const auto k = fuzz::fixed_key(0x6B);
  return k;
}

void reply(base::ByteView bytes) {
  const qxd::PinnedKey pinned = service_key().public_key();
  auto section = service_client::verify_zemk_response(bytes, pinned);
  (void)service_client::read_zemk_reply(bytes, pinned);
  if (!section) return;
  (void)service_client::zemk_refusal_of(*section);
  (void)relay_reach_of(*section);
}

void envelope(base::ByteView bytes) {
  auto e = open_relay_envelope(bytes);
  if (e) fuzz::check(!e->inner.empty(), "an opened envelope holds a frame");
}

void built_envelope(base::ByteView frame) {
  const auto keys = qorvat::network::wire::frame_signer_of(service_key());
  Key32 recipient;
  recipient.fill(0x21);
  auto request = build_relay_request(keys, recipient, frame, 1'000'000);
  if (!request) return;
  auto e = open_relay_envelope(*request);
  if (frame.empty()) {
    fuzz::check(!e, "an envelope of an empty frame does not open");
    return;
  }
  fuzz::check(e.has_value(), "a built envelope opens");
  fuzz::check(e->sender == service_key().public_key(), "an envelope opens in its signer's name");
  fuzz::check(e->inner == base::Bytes(frame.begin(), frame.end()), "an envelope opens to its frame");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t pick = in.byte();
  const base::ByteView rest = in.rest();
  if (pick % 5 == 4) {
    built_envelope(rest);
    return 0;
  }
  base::Bytes bytes(rest.begin(), rest.end());
  if (pick & 1) {
    auto signed_doc = fuzz::signed_as(rest, service_key());
    if (!signed_doc) return 0;
    bytes = std::move(*signed_doc);
  }
  if (pick & 2) {
    envelope(bytes);
  } else {
    reply(bytes);
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qxd::QxdType;
  using qxd::Kind;
  // Documents with the service's key and an empty signature slot.
  auto doc = [](std::uint8_t pick, qxd::QxdSection section, bool sign) {
    qxd::QxdBuilder b;
    const auto key = service_key().public_key();
    b.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(key.begin(), key.end())), qxd::egg_slots_for_mask(1));
    b.add_section(std::move(section));
    base::Bytes bytes = *b.build();
    if (sign) bytes = *qxd::sign_document_with_keys(bytes, service_key());
    base::Bytes out{pick};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  qxd::QxdSection refusal("error");
  refusal.add_value("reason", QxdType::x("rate limited"));
  refusal.add_value("detail", QxdType::x("slow down"));
  qxd::QxdSection ack("relay_ack");
  ack.add_value("reach", QxdType::u(0));
  const auto keys = qorvat::network::wire::frame_signer_of(service_key());
  Key32 recipient;
  recipient.fill(0x21);
  const base::Bytes frame = {0x52, 0x44, 0x01, 0x02};
  base::Bytes relayed{2};
  const base::Bytes request = *build_relay_request(keys, recipient, frame, 1'000'000);
  relayed.insert(relayed.end(), request.begin(), request.end());
  base::Bytes built{4};
  built.insert(built.end(), frame.begin(), frame.end());
  return {
      {"refusal", doc(1, refusal, false)},
      {"relay-ack", doc(1, ack, false)},
      {"refusal-signed-raw", doc(0, refusal, true)},
      {"envelope", relayed},
      {"built-envelope", built},
  };
}

}  // namespace fuzz
