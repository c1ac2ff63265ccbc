#include "qorvat/network/wire/clutch_frames.hpp"

#include "base/format.hpp"
#include "qorvat/network/wire/field_readers.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"

namespace qorvat::network::wire {

std::expected<ClutchComplete, WireError> parse_clutch_complete(base::ByteView doc) {
  if (doc.size() > kMaxFrameBytes) {
    return std::unexpected(WireError{WireErrorKind::oversized,
                                     base::format("ClutchComplete verification failed: frame of {} bytes is too large",
                                                  doc.size())});
  }
  auto verified = qxd::verify_qxd_signature(doc);
  if (!verified) return std::unexpected(WireError{WireErrorKind::unverified, verified.error()});
  if (!*verified) return std::unexpected(WireError{WireErrorKind::unverified, "Invalid signature on ClutchComplete"});
  auto signer = qxd::read_signer_pubkey(doc);
  if (!signer) return std::unexpected(WireError{WireErrorKind::unsigned_frame, signer.error()});
  auto header = qxd::QxdHeader::parse(doc);
  if (!header) return std::unexpected(malformed(base::format("Failed to parse header: {}", header.error())));
  auto hp = HeaderChecks::provenance(*header);
  if (!hp) return std::unexpected(hp.error());
  auto section = qxd::QxdSection::parse_at(header->toc, doc, header->header_length);
  if (!section) return std::unexpected(malformed(base::format("Failed to parse section: {}", section.error())));
  if (section->name != "clutch_complete") {
    return std::unexpected(WireError{WireErrorKind::wrong_section,
                                     base::format("Expected 'clutch_complete' section, got '{}'", section->name)});
  }
  const Gathered g = gather_fields(section->fields);
  auto tok = read_token_field(g, "tok");
  if (!tok) return std::unexpected(tok.error());
  auto proof = read_token_field(g, "eggs_proof");
  if (!proof) return std::unexpected(proof.error());
  return ClutchComplete{*tok, *proof, *hp, *signer};
}

}  // namespace qorvat::network::wire
