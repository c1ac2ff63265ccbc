/*
 * Turns a device's key and a time stamp into a signed login, carries it in the query of a "/pipe"
 * URL, and checks it on arrival. Signing and checking hash through the same digest function, so
 * both cover identical bytes. Parsing judges form alone: its result proves nothing until
 * pipe_login_valid has checked the stamp's age and the signature.
 */
#include "service_client/pipe_login.hpp"

#include <algorithm>
#include <charconv>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"

namespace service_client {

namespace {

constexpr std::string_view kTag = "QORVAT_PIPE_LOGIN_v1";

template <std::size_t N>
bool hex_into(std::string_view text, std::array<std::uint8_t, N>& out) {
  if (text.size() != 2 * N) return false;
  auto bytes = base::from_hex(text);
  if (!bytes || bytes->size() != N) return false;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return true;
}

}  // namespace

// Hashes 60 bytes: the 20-byte tag, the 32-byte key and the 8-byte stamp. The widths are fixed, so
// no separators are needed. Changing the tag or the order makes existing signatures fail.
std::array<std::uint8_t, 32> pipe_login_digest(const std::array<std::uint8_t, 32>& device, std::int64_t stamp) {
  std::array<std::uint8_t, 8> le{};
  // Little-endian whatever the host: a stamp of 258 gives 02 01 and six zero bytes.
  for (std::size_t i = 0; i < le.size(); ++i) le[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(stamp) >> (8 * i));
  primitives::Blake3 h;
  h.update(base::ByteView(reinterpret_cast<const std::uint8_t*>(kTag.data()), kTag.size()));
  h.update(device);
  h.update(le);
  return h.finalize();
}

PipeLogin sign_pipe_login(const primitives::Ed25519KeyPair& key, std::int64_t stamp) {
  PipeLogin login;
  login.device = key.public_key();
  login.stamp = stamp;
  login.signature = key.sign(pipe_login_digest(login.device, stamp));
  return login;
}

std::string pipe_target(const PipeLogin& login) {
  return "/pipe?dev=" + base::to_hex(login.device) + "&ts=" + std::to_string(login.stamp) +
         "&sig=" + base::to_hex(login.signature);
}

// Pairs may come in any order; unknown names and pairs without '=' are skipped, and a repeated
// name overwrites the earlier value.
std::optional<PipeLogin> parse_pipe_target(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos || target.substr(0, q) != "/pipe") return std::nullopt;
  std::string_view query = target.substr(q + 1);
  bool dev = false, ts = false, sig = false;
  PipeLogin login;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = pair.substr(eq + 1);
    if (name == "dev") {
      dev = hex_into(value, login.device);
      if (!dev) return std::nullopt;
    } else if (name == "sig") {
      sig = hex_into(value, login.signature);
      if (!sig) return std::nullopt;
    } else if (name == "ts") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), login.stamp);
      // The end check refuses trailing characters: from_chars alone would read "12x" as 12.
      ts = ec == std::errc{} && end == value.data() + value.size() && !value.empty();
      if (!ts) return std::nullopt;
    }
  }
  if (!dev || !ts || !sig) return std::nullopt;
  return login;
}

bool pipe_login_valid(const PipeLogin& login, std::int64_t now_seconds) {
  const std::int64_t age = now_seconds - login.stamp;
  // Exclusive both ways, so a stamp ahead of this clock gets the same allowance as an old one.
  if (age >= kPipeLoginMaxAgeSeconds || age <= -kPipeLoginMaxAgeSeconds) return false;
  return primitives::ed25519_verify(login.device, pipe_login_digest(login.device, login.stamp), login.signature);
}

}  // namespace service_client
