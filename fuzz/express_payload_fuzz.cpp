// An express datagram from outside: the bytes are tried as a datagram under an
// era key, and sealed as the document of one, so that the reader meets any
// document. Whatever reads back is a call signal that builds into a payload
// reading back the same.

#include <array>

#include "harness.hpp"
#include "qorvat/wave/express_payload.hpp"

namespace {

using namespace qorvat;
using namespace qorvat::wave;

const ExpressKey& fuzz_key() {
  static const ExpressKey key = [] {
    std::array<std::uint8_t, 32> root{}, friendship{};
    root.fill(0x51);
    friendship.fill(0x0F);
    return express_key(root, friendship);
  }();
  return key;
}

void check_body(const conversation::ExpressBody& body) {
  const std::optional<WaveControl> control = wave_control_of(body.signal);
  fuzz::check(control && control->kind < conversation::kCallSignalKinds, "only call signals read");
  if (body.ts < 0) return;  // a stamp the builder does not take
  const auto again = build_express_payload(fuzz_key(), static_cast<std::uint64_t>(body.ts), body.lane_key, *control,
                                           body.beam);
  fuzz::check(again.has_value(), "what reads builds again");
  const auto back = open_express_payload(fuzz_key(), *again);
  fuzz::check(back && back->ts == body.ts && back->lane_key == body.lane_key, "stamp and link read back");
  fuzz::check(back->beam == (body.beam && control->kind == 0), "an offer's video flag alone reads back");
  fuzz::check(wave_control_of(back->signal) == control, "the signal reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  if (auto body = open_express_payload(fuzz_key(), bytes)) check_body(*body);
  if (!bytes.empty()) {
    if (auto body = open_express_payload(fuzz_key(), seal_express_frame(fuzz_key(), bytes))) check_body(*body);
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  WaveControl offer;
  offer.kind = 0;
  offer.id.fill(0x1D);
  offer.value.fill(0x5A);
  offer.key_present = 1;
  offer.key.fill(0x6B);
  ExpressLink link{};
  link.fill(0x4C);
  WaveControl anchor;
  anchor.kind = 6;
  anchor.id.fill(0x2E);
  const std::uint64_t stamp = 1'420'407'826ULL * 1'000'000;
  const auto offer_payload = build_express_payload(fuzz_key(), stamp, link, offer, true);
  const auto anchor_payload = build_express_payload(fuzz_key(), stamp, std::nullopt, anchor, false);
  out.push_back({"offer_payload", *offer_payload});
  out.push_back({"anchor_payload", *anchor_payload});
  // The documents inside, for the reader.
  for (const auto& [name, payload] : {std::pair{"offer_document", *offer_payload}, {"anchor_document", *anchor_payload}}) {
    out.push_back({name, *open_express_frame(fuzz_key(), payload)});
  }
  return out;
}

}  // namespace fuzz
