/*
 * Publishes the fleet key as a fan-out: a signed frame with a revision, the key's fingerprint and
 * one set of wraps for members. grow_fanout seals the key already published again for a given
 * member list, while mint_fleet_key makes a new random key. Both work out the next revision from
 * what the service holds, seal the wraps, and then send them through publish_fanout, which stores
 * no state locally.
 */
#include <algorithm>

#include "base/format.hpp"
#include "primitives/random.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "zemk/fleet_key.hpp"

namespace zemk {


std::expected<void, std::string> publish_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                const primitives::Ed25519KeyPair& own, std::uint64_t revision,
                                                std::span<const std::uint8_t, 32> fleet_key,
                                                std::span<const FanoutWrap> wraps, base::Clock& clock) {
  const KeyBundle epoch = epoch_key_bundle(fleet_key);
  const Key32 publisher = own.public_key();
  // The frame names the same public key that signs the document below. Readers pass this publisher
  // to check_fanout_source, so it has to be the key of the device that really publishes.
  base::Bytes frame = encode_fanout_frame(revision, fleet_key_fingerprint(fleet_key), publisher, epoch.entries(), wraps);
  qxd::QxdSection section("fanout_put");
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  section.add_value("bl", qxd::QxdType::bytes(qxd::Kind::ge, std::move(frame)));
  qxd::QxdBuilder b(clock);
  // The signer's public key and its signature slot are part of the document and must be set before
  // build; signing then works on the finished document.
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(publisher.begin(), publisher.end())),
              qxd::egg_slots_for_mask(1));
  b.add_section(std::move(section));
  auto doc = b.build();
  if (!doc) return std::unexpected("fanout_put build: " + doc.error());
  auto signed_doc = qxd::sign_document_with_keys(std::move(*doc), own);
  if (!signed_doc) return std::unexpected("fanout_put sign: " + signed_doc.error());
  auto reply = service_client::zemk_request(endpoint, *signed_doc);
  if (!reply) return std::unexpected(reply.error());
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    return std::unexpected(base::format("zemk fanout_put {}: {}", refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply->status)) return std::unexpected(service_client::zemk_transport_status_text(reply->status));
  return {};
}

// An empty optional means that no fan-out is published. The wraps are moved out of the decoded
// fan-out, which is dropped on return.
std::expected<std::optional<FanoutHeader>, std::string> fetch_fanout_header(const ZemkEndpoint& endpoint,
                                                                            const Key32& hp, base::Clock& clock) {
  auto fanout = decode_fanout(endpoint, hp, clock);
  if (!fanout) return std::unexpected(std::move(fanout.error().message));
  if (!*fanout) return std::optional<FanoutHeader>();
  Fanout& f = **fanout;
  return std::optional<FanoutHeader>(FanoutHeader{f.fingerprint, f.publisher, f.revision, std::move(f.wraps)});
}

std::expected<std::uint64_t, std::string> grow_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                      const primitives::Ed25519KeyPair& own,
                                                      std::span<const std::uint8_t, 32> fleet_key,
                                                      std::span<const Key32> members, const Key32& handle_seed,
                                                      base::Clock& clock) {
  auto header = fetch_fanout_header(endpoint, hp, clock);
  if (!header) return std::unexpected(header.error());
  if (!*header) return std::unexpected(std::string("fanout: nothing to grow (no fan-out published)"));
  // Growing must not change the key. A device holding an outdated key would otherwise publish it
  // at a higher revision and displace the current one, so the fingerprints have to match first.
  if ((*header)->fingerprint != fleet_key_fingerprint(fleet_key)) {
    return std::unexpected(
        std::string("fanout: held key is not the published key — grow refused (mint owns key changes)"));
  }
  // The new frame carries wraps for the members passed in and nothing from the old frame. The
  // caller must therefore pass the full list, not only the newcomers.
  auto wraps = seal_fanout(hp, fleet_key, members, handle_seed);
  if (!wraps) return std::unexpected(wraps.error());
  const std::uint64_t revision = (*header)->revision + 1;
  if (auto published = publish_fanout(endpoint, hp, own, revision, fleet_key, *wraps, clock); !published) {
    return std::unexpected(published.error());
  }
  return revision;
}

// min_revision is the highest revision the caller already knows of; the new one is always above
// it, even if the service reports a lower one or none.
std::expected<MintResult, std::string> mint_fleet_key(const ZemkEndpoint& endpoint, const Key32& hp,
                                                      const primitives::Ed25519KeyPair& own,
                                                      std::span<const Key32> members, const Key32& handle_seed,
                                                      std::uint64_t min_revision, base::Clock& clock) {
  // A key every member uses is replaced only when the service itself says that
  // nothing is published or names the revision; a transient failure mints nothing.
  auto blob = fetch_fanout_blob(endpoint, hp, clock);
  std::uint64_t next = 1;
  if (!blob) return std::unexpected(base::format("fanout: published revision unreadable ({}) — not minting over it",
                                                 blob.error()));
  if (blob->frame) {
    const base::Bytes& frame = *blob->frame;
    // Only the start of the frame is read, so a mint does not depend on the wraps being decodable.
    // The minimum of 12 bytes covers the three letters and the big-endian revision in bytes 4 to
    // 11, which keeps the load within the frame.
    if (frame.size() < 12 || frame[0] != 'Q' || frame[1] != 'F' || frame[2] != 'O') {
      return std::unexpected(std::string(
          "fanout: published revision unreadable (the slot holds no fan-out frame) — not minting over it"));
    }
    next = base::load_u64_be(frame.data() + 4) + 1;
  } else if (!blob->not_found) {
    return std::unexpected(std::string(
        "fanout: published revision unreadable (the reply carries no fan-out) — not minting over it"));
  }
  // With revision 4 published and a floor of 9, next is max(5, 10) = 10. With nothing published
  // and a floor of 0 it is 1.
  next = std::max(next, min_revision + 1);

  FleetKey key;
  primitives::random_bytes(key.span());
  auto wraps = seal_fanout(hp, key.span(), members, handle_seed);
  if (!wraps) return std::unexpected(wraps.error());
  // The key is handed back only after the service has accepted it. On failure it is dropped, so
  // the caller never stores a key from a mint that was reported as failed.
  if (auto published = publish_fanout(endpoint, hp, own, next, key.span(), *wraps, clock); !published) {
    return std::unexpected(published.error());
  }
  return MintResult{next, std::move(key)};
}

}  // namespace zemk
