#include "qorvat/network/status/testing/flood_datagrams.hpp"

#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status::testing {
namespace {

constexpr std::array<std::string_view, kFloodKinds.size()> kKindNames = {
    "unparsable", "stranger-reflect", "express", "stranger-spec", "stranger-data", "contact-spec"};

primitives::Ed25519KeyPair key_of_seed(std::uint8_t b) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(b);
  return primitives::Ed25519KeyPair::from_seed(seed);
}

// Bytes that differ from number to number (a small multiplicative mix).
std::uint8_t mixed_byte(std::uint32_t n, std::size_t i) {
  std::uint64_t x = (std::uint64_t{n} << 16) ^ i;
  x *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint8_t>(x >> 56);
}

}  // namespace

std::string_view flood_kind_name(FloodKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<FloodKind> flood_kind_of(std::string_view name) {
  for (FloodKind k : kFloodKinds) {
    if (flood_kind_name(k) == name) return k;
  }
  return std::nullopt;
}

FloodDatagrams::FloodDatagrams(base::Clock& clock, std::optional<primitives::Ed25519KeyPair> contact)
    : clock_(clock), stranger_(key_of_seed(0xF1)), contact_(std::move(contact)) {
  wire::Reflect req;
  req.head = signed_probe_head(stranger_, stranger_.public_key(), qxd::OrvenTime::now(clock_));
  reflect_ = wire::to_qxd_bytes(req, clock_);
}

base::Bytes FloodDatagrams::announcement(const primitives::Ed25519KeyPair& keys, std::uint8_t salt, std::uint32_t n) {
  pt::SpecInfo spec{};
  spec.hash[0] = salt;
  for (std::size_t i = 0; i < 4; ++i) spec.hash[1 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  spec.count = 1;
  spec.total = 1 + n % 1000;
  spec.psize = 1024;
  spec.sid = static_cast<std::uint8_t>(pt::kFirstLetter + n % kLetters);
  return pt::pt_sign_spec(keys, spec, clock_);
}

base::Bytes FloodDatagrams::make(FloodKind kind, std::uint32_t n) {
  switch (kind) {
    case FloodKind::unparsable: {
      // A document's first byte half of the time, else one no class takes.
      base::Bytes b(32 + n % 480);
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = mixed_byte(n, i);
      b[0] = (n & 1) != 0 ? 0x52 : static_cast<std::uint8_t>(0x20 + n % 0x20);
      return b;
    }
    case FloodKind::stranger_reflect: return reflect_;
    case FloodKind::express: {
      base::Bytes b(42 + n % 200);
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = mixed_byte(n, i);
      b[0] = 0xC9;
      return b;
    }
    case FloodKind::stranger_spec: return announcement(stranger_, 0xA5, n);
    case FloodKind::stranger_data: {
      pt::Hash32 hash{};
      for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = mixed_byte(n, i);
      base::Bytes payload(64 + n % 900);
      for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = mixed_byte(n + 1, i);
      return pt::build_data_packet(payload, n % 64, static_cast<std::uint8_t>(pt::kFirstLetter + n % kLetters),
                                   pt::data_token(hash));
    }
    case FloodKind::contact_spec: return announcement(contact_ ? *contact_ : stranger_, 0x5C, n);
  }
  return {};
}

}  // namespace qorvat::network::status::testing
