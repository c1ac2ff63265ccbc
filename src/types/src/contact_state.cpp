#include "qorvat/types/contact_state.hpp"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "base/format.hpp"
#include "yelb/contexts.hpp"
#include "yelb/field_setters.hpp"

namespace qorvat::types {

namespace {

using qxd::Kind;
using qxd::QxdType;
using Code = qxd::TypeConstraint::Code;

QxdType bytes_value(Kind k, std::span<const std::uint8_t> b) { return QxdType::bytes(k, base::Bytes(b.begin(), b.end())); }
QxdType time_value(std::int64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }

// Single-valued keys replace an earlier field of the same key.
std::expected<void, yelb::YelbError> set_value(qxd::TypedSection& section, std::string_view key, QxdType value) {
  if (auto ok = yelb::section_set_value(section, key, std::move(value)); !ok) {
    return std::unexpected(yelb::schema_error_to_yelb(ok.error()));
  }
  return {};
}

const QxdType* first_value(const qxd::TypedSection& s, std::string_view key) {
  for (const auto& f : s.fields) {
    if (f.name == key) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

// u0, u3, and u below 256.
std::optional<std::uint8_t> byte_of(const QxdType* v) {
  if (!v) return std::nullopt;
  auto b = v->as_u8();
  if (!b) return std::nullopt;
  return *b;
}

// An e6 time directly; other values through the time conversion (integer backings
// give their ticks, e7 its low 64 bits, floats 0).
std::optional<std::int64_t> time_of(const QxdType* v) {
  if (!v) return std::nullopt;
  auto t = qxd::OrvenTime::from_value(*v);
  if (!t) return std::nullopt;
  return t->truncated_ticks();
}

std::optional<std::array<std::uint8_t, 32>> bytes32_of(const QxdType* v) {
  if (!v) return std::nullopt;
  auto b = v->as_bytes32();
  if (!b) return std::nullopt;
  return *b;
}

}  // namespace

qxd::SectionSchema contact_state_schema() {
  static const std::pair<const char*, Code> defs[] = {
      {"clutch_state", Code::AnyUnsigned},   {"trust_level", Code::AnyUnsigned},
      {"consent", Code::AnyUnsigned},        {"era_cap", Code::AnyUnsigned},
      {"era_weave_due", Code::AnyUnsigned},  {"era_prior_tag", Code::AnyUnsigned},
      {"era_prior_idx", Code::AnyUnsigned},  {"pubkey", Code::Ed25519Key},
      {"added", Code::Any},                  {"id", Code::AnyHash},
      {"ip", Code::Any},                     {"seed", Code::AnyHash},
      {"friendship_id", Code::AnyHash},      {"last_seen", Code::Any},
      {"completed_their_hqc_prefix", Code::AnyHash}, {"chain_woven", Code::AnyUnsigned},
      {"hist_oldest", Code::Any},            {"hist_complete", Code::AnyUnsigned},
      {"published_name", Code::AnyString},   {"sibling", Code::AnyUnsigned},
      {"blind", Code::Any},                  {"blind_deposited", Code::AnyUnsigned},
      {"fleet_member", Code::Ed25519Key},    {"fleet_folded_once", Code::AnyUnsigned},
      {"fleet_members_ts", Code::Any},       {"roster_updated", Code::Any},
      {"ceremony_owner", Code::Ed25519Key},  {"owner_woven", Code::AnyUnsigned},
      {"pin_genesis", Code::AnyHash},        {"identity_ended", Code::AnyUnsigned},
      {"locked_out", Code::AnyUnsigned},     {"refused_device", Code::AnyHash},
      {"identity_superseded", Code::AnyUnsigned}, {"unread", Code::AnyUnsigned},
      {"wfd_go", Code::Ed25519Key},          {"wfd_ssid", Code::AnyString},
      {"wfd_psk", Code::AnyString},          {"wfd_epoch", Code::AnyUnsigned},
  };
  qxd::SectionSchema s;
  s.name = "contact_state";
  for (const auto& [name, code] : defs) s.fields.push_back(qxd::FieldSpec{name, code, false, {}, {}});
  return s;
}

std::expected<base::Bytes, yelb::YelbError> encode_contact_state(const Contact& c) {
  qxd::TypedSection s{contact_state_schema(), {}};
  std::vector<std::pair<std::string_view, QxdType>> fields;
  fields.emplace_back("trust_level", QxdType::u3(c.trust_level));
  if (c.pubkey) fields.emplace_back("pubkey", yelb::ed25519_key_value(*c.pubkey));
  fields.emplace_back("added", time_value(c.added));
  fields.emplace_back("id", bytes_value(Kind::hb, c.id));
  if (c.friendship_id) fields.emplace_back("friendship_id", bytes_value(Kind::hb, *c.friendship_id));
  if (!c.published_name.empty()) fields.emplace_back("published_name", QxdType::x(c.published_name));
  if (c.sibling) fields.emplace_back("sibling", QxdType::u0(true));
  if (c.roster_updated != c.added) fields.emplace_back("roster_updated", time_value(c.roster_updated));
  for (auto& [key, value] : fields) {
    if (auto ok = set_value(s, key, std::move(value)); !ok) return std::unexpected(ok.error());
  }
  auto body = s.encode();
  if (!body) return std::unexpected(yelb::schema_error_to_yelb(body.error()));
  return std::move(*body);
}

std::expected<void, yelb::YelbError> store_contact_state(const Contact& contact, yelb::DeviceVault& vault) {
  const auto identity_key = contact.identity_key;
  auto body = encode_contact_state(contact);
  if (!body) return std::unexpected(body.error());
  return vault.put(yelb::record_entry_key("state", identity_key), *body);
}

std::expected<void, std::string> decode_contact_state(Contact& c, base::ByteView stored) {
  auto s = qxd::TypedSection::parse(contact_state_schema(), stored);
  if (!s) return std::unexpected(base::format("Contact state parse: {}", s.error().display()));

  const auto trust = byte_of(first_value(*s, "trust_level"));
  c.trust_level = trust && *trust <= 3 ? *trust : 0;
  c.added = time_of(first_value(*s, "added")).value_or(0);
  c.roster_updated = c.added;
  if (const QxdType* name = first_value(*s, "published_name")) {
    if (auto text = name->as_string()) c.published_name = std::move(*text);
  }
  if (auto v = bytes32_of(first_value(*s, "friendship_id"))) c.friendship_id = *v;
  if (auto v = bytes32_of(first_value(*s, "id"))) c.id = *v;
  if (auto t = time_of(first_value(*s, "roster_updated"))) c.roster_updated = *t;
  return {};
}

}  // namespace qorvat::types
