// The fake service's side of the bootstrap: challenges it remembers, and
// announces it opens with its sealing secret.

#include <cstring>

#include "primitives/aead.hpp"
#include "primitives/x25519.hpp"
#include "qxd/payloads.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {
namespace {

// The sealed values of an announce payload, or why they do not open.
std::expected<FakeZemkService::Announced, std::string> open_payload(base::ByteView payload, const Key32& secret) {
  // The layout is a 32-byte public key, a 12-byte nonce, then ciphertext with its 16-byte tag, so
  // 60 bytes is the least that can be opened. Exactly 60 passes here but seals no plaintext, and
  // ends below as too few values.
  if (payload.size() < 32 + 12 + 16) return std::unexpected(std::string("payload too short"));
  auto shared = primitives::x25519(secret, payload.first(32));
  if (!shared) return std::unexpected(shared.error());
  auto plain = primitives::aead_open(primitives::Aead::aes_256_gcm, shared->span(), payload.subspan(32, 12),
                                     payload.subspan(44));
  if (!plain) return std::unexpected(plain.error());
  std::vector<qxd::QxdType> values;
  // parse moves pos past the value it read, which is why the loop has no step of its own.
  for (std::size_t pos = 0; pos < plain->size();) {
    auto v = qxd::QxdType::parse(*plain, pos);
    if (!v) return std::unexpected(std::string("sealed values do not read"));
    values.push_back(std::move(*v));
  }
  FakeZemkService::Announced a;
  // Counts the optional values too: challenge, proof, port and a local address give 4.
  a.values = values.size();
  a.payload.assign(payload.begin(), payload.end());
  if (values.size() < 3) return std::unexpected(std::string("too few sealed values"));
  auto challenge = qxd::bytes32_of(values[0], qxd::Kind::hb);
  auto proof = qxd::bytes32_of(values[1], qxd::Kind::hP);
  auto port = values[2].as_u64();  // the narrowest unsigned kind
  if (!challenge || !proof || !port) return std::unexpected(std::string("sealed values of the wrong kinds"));
  a.challenge = *challenge;
  a.handle_proof = *proof;
  a.port = *port;
  // The first three values are fixed by position; the rest are told apart by kind, so address and
  // avatar key may come in either order or be absent. A repeated one overwrites the earlier, and a
  // value of another kind fails the whole payload.
  for (std::size_t i = 3; i < values.size(); ++i) {
    if (const auto* t = values[i].get_if<qxd::Tensor>()) {
      const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&t->data());
      if (!bytes || bytes->size() != 4 || t->shape() != qxd::Shape64{4}) {
        return std::unexpected(std::string("local address not a u8 tensor [4]"));
      }
      a.local_ip = std::array<std::uint8_t, 4>{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
    } else if (auto key = qxd::bytes32_of(values[i], qxd::Kind::ke)) {
      a.avatar_key = *key;
    } else {
      return std::unexpected(std::string("unexpected sealed value"));
    }
  }
  return a;
}

}  // namespace

std::vector<FakeZemkService::Announced> FakeZemkService::announced() const {
  std::lock_guard lock(mu_);
  return announced_;
}

// Given fields replace the usual count, ip and port together; nullopt brings the usual reply back.
// The announce is still checked and recorded either way.
void FakeZemkService::set_announce_reply(std::optional<std::vector<qxd::QxdField>> fields) {
  std::lock_guard lock(mu_);
  announce_fields_ = std::move(fields);
}

// Adds to the queue, so refusals set up earlier stay in it.
void FakeZemkService::refuse_next(std::string operation, std::string why, std::string detail, std::uint16_t status,
                                  int times) {
  std::lock_guard lock(mu_);
  refusals_.push_back({std::move(operation), std::move(why), std::move(detail), status, times});
}

// The challenge is not a field of the reply but the provenance hash in its header, so the reply is
// built first and then parsed back to learn it. The rising counter makes each reply's content
// differ, and so its hash.
service_client::HttpReply FakeZemkService::challenge(const ServiceRequest&) {
  qxd::QxdSection ok("challenge_ok");
  ok.add_value("n", qxd::QxdType::u(++challenge_counter_));
  service_client::HttpReply r = reply(std::move(ok));
  if (auto header = qxd::QxdHeader::parse(r.body)) {
    if (auto hp = qxd::bytes32_of(header->provenance_hash, qxd::Kind::hp)) challenges_.insert(*hp);
  }
  return r;
}

// Nothing is recorded until the payload has opened and its challenge is found among those handed
// out, so announced() lists accepted announces.
service_client::HttpReply FakeZemkService::announce(const ServiceRequest& request) {
  if (!request.signer) return refuse(reason::bad_request, "announce not signed");
  const qxd::QxdField* payload_field = nullptr;
  for (const qxd::QxdField& f : request.section.fields) {
    // No break, so the last non-empty payload field is the one used.
    if (f.name == "payload" && !f.values.empty()) payload_field = &f;
  }
  const auto* wrapped = payload_field ? payload_field->values.front().get_if<qxd::Wrapped>() : nullptr;
  if (!wrapped || wrapped->algorithm != 'e') return refuse(reason::bad_request, "no payload");
  auto opened = open_payload(wrapped->bytes, sealing_secret_);
  if (!opened) return refuse(reason::bad_request, opened.error());
  // Challenges are compared as 32 raw bytes: challenge() reads them from a value of kind hp, while
  // the sealed one has kind hb.
  if (!challenges_.contains(opened->challenge)) return refuse(reason::bad_request, "unknown challenge");
  announced_.push_back(*opened);
  announced_proofs_.insert(opened->handle_proof);

  qxd::QxdSection ok("announce_ok");
  if (announce_fields_) {
    ok.fields = *announce_fields_;
  } else {
    // Counts distinct handle proofs, not announces: two announces with the same proof give count
    // 1, though announced() holds two entries.
    ok.add_value("count", qxd::QxdType::u(announced_proofs_.size()));
    ok.add_value("ip", qxd::QxdType::x(observed_ip_));
    ok.add_value("port", qxd::QxdType::u(opened->port));
  }
  return reply(std::move(ok));
}

}  // namespace zemk::testing
