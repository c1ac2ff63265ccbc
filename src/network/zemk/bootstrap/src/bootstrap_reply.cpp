// What the service answers: the reply rules both requests share, the challenge
// hash and the "announce_ok" reading.

#include <arpa/inet.h>

#include <cstring>
#include <limits>

#include "base/format.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "qxd/verified.hpp"

namespace qorvat::network::zemk {
namespace {

// A boolean, u8, u16, u32 or `u` no greater than `max`.
std::optional<std::uint64_t> small_unsigned(const qxd::QxdType* v, std::uint64_t max) {
  // An absent field arrives as null, and giving nothing for it lets the callers fall back to 0
  // with value_or.
  if (!v) return std::nullopt;
  switch (v->kind()) {
    case qxd::Kind::u0:
    case qxd::Kind::u3:
    case qxd::Kind::u4:
    case qxd::Kind::u5:
    case qxd::Kind::u: {
      const auto n = v->as_u64();
      // A number above the limit is refused, not cut down: a port of 70000 gives nothing here,
      // whereas a plain cast to 16 bits would turn it into 4464.
      if (!n || *n > max) return std::nullopt;
      return n;
    }
    // Signed numbers and text are refused even when the value would fit, so a count sent as i(5)
    // is read as absent.
    default:
      return std::nullopt;
  }
}

// An IPv4 or IPv6 address written as the whole text.
std::optional<IpAddr> parse_ip(const std::string& text) {
  Ipv4Octets v4;
  if (::inet_pton(AF_INET, text.c_str(), v4.data()) == 1) return IpAddr::v4(v4);
  Ipv6Octets v6;
  if (::inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) return IpAddr::v6(v6);
  return std::nullopt;
}

}  // namespace

std::expected<Key32, std::string> verify_zemk_challenge(base::ByteView reply, const qxd::PinnedKey& service_key) {
  if (!service_key) {
    return std::unexpected(std::string("Challenge verification failed - not from authentic ZEMK: no pinned key"));
  }
  auto header = qxd::parse_verified_header(reply, service_key);
  // A header that parses but names no signer is turned into an error here, so an unsigned reply
  // leaves through the same message as one signed by a foreign key.
  if (header && !header->signer_pubkey) header = std::unexpected(std::string("unsigned reply"));
  if (!header) return std::unexpected("Challenge verification failed - not from authentic ZEMK: " + header.error());
  if (header->provenance_hash.kind() != qxd::Kind::hp) return std::unexpected(std::string("Invalid provenance hash type"));
  const base::ByteView hash = header->provenance_hash.payload();
  // The copy below takes exactly 32 bytes, so a payload of another length has to be turned away
  // first; a shorter one would be read past its end.
  if (hash.size() != 32) return std::unexpected(base::format("Invalid provenance hash length: {}", hash.size()));
  Key32 out;
  std::memcpy(out.data(), hash.data(), 32);
  return out;
}

// Fails only when the key is missing or the section cannot be read under it. A field that is
// absent, of the wrong kind or out of range falls back to a default, so a reply without "count"
// still succeeds with 0 identities.
std::expected<AnnounceOk, std::string> parse_bootstrap_reply(base::ByteView reply, const qxd::PinnedKey& service_key) {
  const qxd::SectionSchema schema{"announce_ok", {qxd::FieldSpec{"count"}, qxd::FieldSpec{"ip"}, qxd::FieldSpec{"port"}},
                                  std::nullopt};
  if (!service_key) return std::unexpected(std::string("Verified parse of announce_ok: no pinned key"));
  auto section = qxd::read_typed_section(schema, reply, service_key);
  if (!section) return std::unexpected("Verified parse of announce_ok: " + section.error().display());
  AnnounceOk ok;
  ok.identities_known = static_cast<std::uint32_t>(
      small_unsigned(wire::first_value(section->fields, "count"), std::numeric_limits<std::uint32_t>::max()).value_or(0));
  ok.port = static_cast<std::uint16_t>(
      small_unsigned(wire::first_value(section->fields, "port"), std::numeric_limits<std::uint16_t>::max()).value_or(0));
  std::string ip;
  if (const qxd::QxdType* v = wire::first_value(section->fields, "ip")) {
    if (auto text = v->as_string()) ip = std::move(*text);
  }
  if (auto addr = parse_ip(ip); addr && !addr->is_unspecified() && ok.port != 0) {
    ok.observed = SocketAddr{*addr, ok.port, 0, 0};
  }
  return ok;
}

std::string describe_zemk_status(std::string_view op, std::uint16_t status) {
  if (status >= 500 && status <= 599) return base::format("ZEMK is having trouble \xE2\x80\x94 couldn't {}", op);
  return base::format("ZEMK rejected {}", op);
}

std::expected<base::Bytes, BootstrapError> read_bootstrap_reply(
    std::string_view op, const std::expected<service_client::HttpReply, std::string>& reply,
    const qxd::PinnedKey& service_key) {
  using Kind = BootstrapError::Kind;
  auto fail = [](Kind kind, std::string message) { return std::unexpected(BootstrapError{kind, std::move(message)}); };
  if (!reply) return fail(Kind::other, reply.error());
  // The body is searched for a refusal before the status is looked at, so a refusal sent with
  // status 200 still fails, and its own wording wins over the general status text.
  if (auto refusal = service_client::read_zemk_reply(reply->body, service_key)) {
    // The kind follows from the reason alone; a detail that happens to say "device_locked" does
    // not count. The prefix stays even when the detail is empty, giving "device_locked: ".
    if (refusal->reason == "device_locked") return fail(Kind::device_locked, "device_locked: " + refusal->detail);
    const Kind kind = refusal->reason == "device_owned" ? Kind::device_owned : Kind::other;
    if (!refusal->detail.empty()) return fail(kind, "ZEMK: " + refusal->detail);
    return fail(kind, base::format("ZEMK rejected {} ({})", op, refusal->reason));
  }
  // The body goes back unparsed; reading its section is left to the caller.
  if (service_client::zemk_status_ok(reply->status)) return reply->body;
  return fail(Kind::other, describe_zemk_status(op, reply->status));
}

std::optional<std::string> socket_addr_text(const std::optional<SocketAddr>& addr) {
  if (!addr) return std::nullopt;
  return addr->to_text();
}

std::string unknown_if_none(const std::optional<std::string>& text) { return text ? *text : "(unknown)"; }

}  // namespace qorvat::network::zemk
