// The avatar wall of the in-process service.

#include "base/encoding.hpp"
#include "first_value.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/verified.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

namespace {

// A missing value and one that isn't text both come back as nullopt, so callers answer them with
// the same refusal.
std::optional<std::string> text_value(const qxd::QxdSection& section, std::string_view name) {
  const qxd::QxdType* v = detail::first_value(section, name);
  if (v == nullptr) return std::nullopt;
  auto text = v->as_string();
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

// Returns a copy made under the lock, so the caller's bytes stay put when the slot is later
// replaced or erased.
std::optional<base::Bytes> FakeZemkService::avatar_slot(std::string_view key) const {
  std::lock_guard lock(mu_);
  auto it = avatar_wall_.find(key);
  if (it == avatar_wall_.end()) return std::nullopt;
  return it->second;
}

// Writes the slot directly, without the membership and signature checks of avatar_put, so a slot
// may hold bytes that do not parse as a document.
void FakeZemkService::store_avatar_slot(std::string key, base::Bytes document) {
  std::lock_guard lock(mu_);
  avatar_wall_[std::move(key)] = std::move(document);
}

// The checks run from cheap to costly: shape of the request, membership, then the document's own
// signature. The wall is touched after they pass, so a refused put leaves the old avatar in place.
service_client::HttpReply FakeZemkService::avatar_put(const ServiceRequest& request) {
  const auto key = text_value(request.section, "key");
  const qxd::QxdType* hp_value = detail::first_value(request.section, "handle_proof");
  const auto hp = hp_value ? qxd::bytes32_of(*hp_value, qxd::Kind::hP) : std::nullopt;
  const qxd::QxdType* doc = detail::first_value(request.section, "avatar_qxd");
  const auto* wrapped = doc ? doc->get_if<qxd::Wrapped>() : nullptr;
  if (!key || !hp || wrapped == nullptr || wrapped->algorithm != 'e') {
    return refuse(reason::bad_request, "avatar_put needs key, handle_proof and avatar_qxd");
  }
  if (auto refusal = require_unlocked_member(request, *hp)) return *refusal;
  // Only a document its own signer signed is kept, so that a deletion can be checked.
  auto header = qxd::parse_verified_header(wrapped->bytes);
  if (!header || !header->signer_pubkey) return refuse(reason::bad_request, "avatar_qxd is not a signed document");
  std::lock_guard lock(mu_);
  // A second put under the same key replaces the document, and with it the signer whose signature
  // avatar_delete asks for.
  avatar_wall_[*key] = wrapped->bytes;
  return reply(qxd::QxdSection("avatar_put_ack"));
}

service_client::HttpReply FakeZemkService::avatar_get(const ServiceRequest& request) {
  const auto key = text_value(request.section, "key");
  if (!key) return refuse(reason::bad_request, "avatar_get needs key");
  std::lock_guard lock(mu_);
  auto it = avatar_wall_.find(*key);
  if (it == avatar_wall_.end()) return refuse(reason::not_found, "no avatar in this slot");
  // The stored document itself is the body here; it isn't put in a section and sent through
  // reply() as the acks are.
  return service_client::HttpReply{it->second, 200};
}

// Ownership comes from the stored document: its signer must have signed the slot key. The
// signature covers the 32 decoded bytes, not the base64url text that indexes the wall.
service_client::HttpReply FakeZemkService::avatar_delete(const ServiceRequest& request) {
  const auto key = text_value(request.section, "key");
  const qxd::QxdType* sig = detail::first_value(request.section, "signature");
  std::optional<base::Bytes> signature, slot_key;
  if (sig != nullptr) {
    if (auto b = sig->crypto_bytes()) signature = std::move(*b);
  }
  if (key) {
    if (auto b = base::base64url_decode(*key)) slot_key = std::move(*b);
  }
  if (!key || !signature || !slot_key || slot_key->size() != 32) {
    return refuse(reason::bad_request, "avatar_delete needs key and signature");
  }
  std::lock_guard lock(mu_);
  auto it = avatar_wall_.find(*key);
  if (it == avatar_wall_.end()) return refuse(reason::not_found, "no avatar in this slot");
  // Parsed again at deletion because store_avatar_slot may have put in bytes that were never
  // checked. Such a slot ends in not_owner.
  auto header = qxd::parse_verified_header(it->second);
  if (!header || !header->signer_pubkey ||
      !primitives::ed25519_verify(header->signer_pubkey->payload(), *slot_key, *signature)) {
    return refuse("not_owner", "the slot's signer did not sign this deletion");
  }
  avatar_wall_.erase(it);
  return reply(qxd::QxdSection("avatar_delete_ack"));
}

}  // namespace zemk::testing
