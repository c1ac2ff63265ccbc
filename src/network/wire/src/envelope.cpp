/*
 * Opens signed frames in layers and turns the document library's text errors into WireErrors.
 * open_frame_head checks size, signature and signer, open_any_envelope adds the first section, and
 * open_envelope also demands the section's name. HeaderChecks reads single header fields from a
 * header that's already parsed, and read_signed_header gathers four of them.
 */
#include "qorvat/network/wire/envelope.hpp"

#include "base/format.hpp"
#include "qxd/header_checks.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"

namespace qorvat::network::wire {

namespace {

// The document library's checks speak in lower case; messages start with a capital.
template <class T>
std::expected<T, WireError> capitalised(std::expected<T, std::string> r) {
  // Changes just a first letter from a to z, so "missing key" becomes "Missing key"; other texts,
  // and an empty one, pass unchanged. The error kind is malformed in all cases.
  if (r) return *r;
  std::string& text = r.error();
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return std::unexpected(malformed(std::move(text)));
}

}  // namespace

std::expected<std::int64_t, WireError> HeaderChecks::timestamp(const qxd::QxdHeader& h) {
  return capitalised(qxd::header_timestamp(h));
}
std::expected<Key32, WireError> HeaderChecks::signer(const qxd::QxdHeader& h) {
  return capitalised(qxd::header_signer_pubkey(h));
}
std::expected<Key32, WireError> HeaderChecks::provenance(const qxd::QxdHeader& h) {
  return capitalised(qxd::header_provenance_hash(h));
}
std::expected<Sig64, WireError> HeaderChecks::signature(const qxd::QxdHeader& h) {
  return capitalised(qxd::header_signature(h));
}

// Stops at the first field that fails, in the order timestamp, signer, provenance, signature, so a
// header lacking several reports the earliest.
std::expected<SignedHeader, WireError> read_signed_header(const qxd::QxdHeader& h) {
  SignedHeader out;
  auto t = HeaderChecks::timestamp(h);
  if (!t) return std::unexpected(t.error());
  out.timestamp = *t;
  auto k = HeaderChecks::signer(h);
  if (!k) return std::unexpected(k.error());
  out.signer = *k;
  auto p = HeaderChecks::provenance(h);
  if (!p) return std::unexpected(p.error());
  out.provenance = *p;
  auto s = HeaderChecks::signature(h);
  if (!s) return std::unexpected(s.error());
  out.signature = *s;
  return out;
}

std::expected<Envelope, WireError> open_envelope(std::string_view name, base::ByteView doc) {
  auto env = open_any_envelope(name, doc);
  // The name is compared only once opening has succeeded; an earlier error passes through with its
  // own kind.
  if (env && env->section.name != name) {
    return std::unexpected(WireError{WireErrorKind::wrong_section,
                                     base::format("Expected '{}' section, got '{}'", name, env->section.name)});
  }
  return env;
}

std::expected<FrameHead, WireError> open_frame_head(std::string_view name, base::ByteView doc) {
  // Comes before the header is parsed and verified, so an oversized frame is turned away without
  // that work.
  if (doc.size() > kMaxFrameBytes) {
    return std::unexpected(WireError{WireErrorKind::oversized,
                                     base::format("{} verification failed: frame of {} bytes is too large", name,
                                                  doc.size())});
  }
  auto header = qxd::parse_verified_header(doc);
  if (!header) {
    return std::unexpected(
        WireError{WireErrorKind::unverified, base::format("{} verification failed: {}", name, header.error())});
  }
  // The verified header names a signer only when its signature checked out.
  const auto sender = header->signer_pubkey ? qxd::bytes32_of(*header->signer_pubkey, qxd::Kind::ke) : std::nullopt;
  // Covers both a header without a signer and a signer value that isn't 32 bytes of kind ke.
  if (!sender) {
    return std::unexpected(
        WireError{WireErrorKind::unsigned_frame, base::format("{} verification failed: unsigned frame", name)});
  }
  return FrameHead{std::move(*header), *sender, {}};
}

std::expected<Envelope, WireError> open_any_envelope(std::string_view name, base::ByteView doc) {
  auto head = open_frame_head(name, doc);
  if (!head) return std::unexpected(std::move(head.error()));
  // Parses the section while the header is still in head; the header is moved out only in the
  // return below.
  auto section = qxd::QxdSection::parse_at(head->header.toc, doc, head->header.header_length);
  if (!section) return std::unexpected(malformed(base::format("Failed to parse section: {}", section.error())));
  return Envelope{std::move(head->header), head->sender, std::move(*section)};
}

// Never fails: a missing time, a value that isn't a time and an unlisted backing all give 0, where
// HeaderChecks::timestamp reports an error. The number is in the units of the time's own backing
// and isn't rescaled, so ticks from different backings can't be compared directly.
std::int64_t header_ticks(const qxd::QxdHeader& h) {
  if (!h.creation_time) return 0;
  const auto t = h.creation_time->time();
  if (!t) return 0;
  switch (t->backing()) {
    case qxd::OrvenTime::Backing::e5: return t->as_e5();
    case qxd::OrvenTime::Backing::e6: return t->as_e6();
    case qxd::OrvenTime::Backing::e7: return static_cast<std::int64_t>(static_cast<std::uint64_t>(t->as_e7()));
    default: return 0;
  }
}

}  // namespace qorvat::network::wire
