// Fan-out frames from the service: decoded, written again to the same frame
// contents, and their wraps tried with this device's key as a member would.

#include "harness.hpp"
#include "primitives/ed25519.hpp"
#include "zemk/fanout.hpp"

namespace {

zemk::Key32 filled(std::uint8_t v) {
  zemk::Key32 k;
  k.fill(v);
  return k;
}

const primitives::Ed25519KeyPair& own_key() {
  static const auto key = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fanout = zemk::decode_fanout_frame(base::ByteView(data, size));
  if (!fanout) return 0;
  const base::Bytes frame = zemk::encode_fanout_frame(fanout->revision, fanout->fingerprint, fanout->publisher,
                                                      fanout->epoch_bundle.entries(), fanout->wraps);
  auto again = zemk::decode_fanout_frame(frame);
  fuzz::check(again.has_value() && *again == *fanout, "a decoded fan-out is written and read back the same");
  // At most a few wraps are tried: each costs a key agreement.
  const std::size_t tried = std::min<std::size_t>(fanout->wraps.size(), 4);
  (void)zemk::unwrap_fanout_key(filled(0x11), fanout->fingerprint, std::span(fanout->wraps).first(tried), own_key(),
                                filled(0x22));
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  const zemk::Key32 hp = filled(0x11), seed = filled(0x22);
  const zemk::Key32 fleet_key = filled(0x33);
  const zemk::Key32 fingerprint = zemk::fleet_key_fingerprint(fleet_key);
  const primitives::Ed25519KeyPair other = primitives::Ed25519KeyPair::from_seed(filled(0x43));
  const zemk::Key32 members[] = {own_key().public_key(), other.public_key()};
  auto wraps = zemk::seal_fanout(hp, fleet_key, members, seed);
  check(wraps.has_value(), "the seed wraps seal");
  const auto publisher = own_key().public_key();
  const std::vector<zemk::SchemeEntry> bundle{{zemk::kSchemeEd25519, base::Bytes(publisher.begin(), publisher.end())}};
  return {
      {"fanout", zemk::encode_fanout_frame(7, fingerprint, publisher, bundle, *wraps)},
      {"fanout-no-wraps", zemk::encode_fanout_frame(1, fingerprint, publisher, bundle, {})},
  };
}

}  // namespace fuzz
