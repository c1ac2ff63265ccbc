/*
 * Encodes, saves and loads four lists of a device vault: contacts, siblings, molecules and bond
 * offers. Saving builds a typed section row by row, encodes it and puts the bytes under a key made
 * from the list's name and the vault seed; loading goes the other way. A list that was never
 * stored loads as empty, not as an error. Contacts and siblings are bare sections that are parsed
 * strictly, while molecules and bond offers share one schema and are written as built documents.
 * The vault needs its identity set before any save or load.
 */
#include "yelb/named_lists.hpp"

#include <cstring>
#include <utility>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"
#include "yelb/contexts.hpp"
#include "yelb/field_setters.hpp"

namespace yelb {

namespace {

using qxd::Kind;
using qxd::QxdType;
using Code = qxd::TypeConstraint::Code;

qxd::SectionSchema list_schema(std::string_view section, std::string_view field, qxd::TypeConstraint constraint) {
  qxd::SectionSchema s;
  s.name = std::string(section);
  s.fields.push_back(qxd::FieldSpec{std::string(field), std::move(constraint), false, {}, {}});
  return s;
}

QxdType bytes_value(Kind k, std::span<const std::uint8_t> b) { return QxdType::bytes(k, base::Bytes(b.begin(), b.end())); }

// The values of one row, moved in (a braced list would copy each one).
template <class... Values>
std::vector<QxdType> row(Values&&... values) {
  std::vector<QxdType> out;
  out.reserve(sizeof...(Values));
  (out.push_back(std::forward<Values>(values)), ...);
  return out;
}

// Gives the section's own bytes with no document around them, the form parse_strict reads back.
std::expected<base::Bytes, YelbError> encode_bare(qxd::TypedSection section) {
  auto body = section.encode();
  if (!body) return std::unexpected(schema_error_to_yelb(body.error()));
  return std::move(*body);
}

std::expected<qxd::TypedSection, YelbError> one_value_rows(qxd::SectionSchema schema, std::string_view field, Kind kind,
                                                           const std::vector<ListId>& ids) {
  qxd::TypedSection section{std::move(schema), {}};
  section.fields.reserve(ids.size());
  for (const auto& id : ids) {
    // The section is handed over and taken back on each pass, so earlier rows are moved, not
    // copied. One refused row fails the whole list.
    auto next = write_list_rows(std::move(section), field, row(bytes_value(kind, id)));
    if (!next) return std::unexpected(schema_error_to_yelb(next.error()));
    section = std::move(*next);
  }
  return section;
}

// A bare list is read strictly: a field its schema does not allow fails.
std::expected<qxd::TypedSection, qxd::QxdSchemaError> parse_strict(qxd::SectionSchema schema, base::ByteView stored) {
  return qxd::TypedSection::parse(std::move(schema), stored, qxd::UnknownFields::refuse);
}

template <std::size_t N>
bool take_bytes(const QxdType& v, Kind kind, std::array<std::uint8_t, N>& out) {
  // The kind is tested first, so the payload is dereferenced only for a value of the wanted kind.
  // When kind or length differs, out is left untouched.
  if (v.kind() != kind) return false;
  const base::Bytes& b = *v.bytes_payload();
  if (b.size() != N) return false;
  std::memcpy(out.data(), b.data(), N);
  return true;
}

// The result has two layers: the outer error is a failed read, while an empty optional inside
// means that no such entry exists.
std::expected<std::optional<base::Bytes>, YelbError> read_list(DeviceVault& vault, std::string_view name) {
  return vault.get(identity_list_key(vault, name));
}

std::expected<std::vector<ListId>, YelbError> load_group_ids(DeviceVault& vault, std::string_view name,
                                                             std::string_view what) {
  auto stored = read_list(vault, name);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::vector<ListId>{};
  // Counterpart of encode_molecule_list, which wraps the section in a built document. The two have
  // to change together, and bytes from encode_bare belong to parse_strict instead.
  auto section = qxd::read_typed_section(molecule_list_schema(), **stored);
  if (!section) {
    return std::unexpected(
        YelbError::parse(base::format("{} list failed verified read: {}", what, section.error().display())));
  }
  std::vector<ListId> out;
  out.reserve(section->fields.size());
  for (const auto& f : section->fields) {
    // Fields of another name and values of another kind or length are skipped without an error. A
    // field holding two hashes yields two ids.
    if (f.name != "group") continue;
    for (const auto& v : f.values) {
      ListId id;
      if (take_bytes(v, Kind::hb, id)) out.push_back(id);
    }
  }
  return out;
}

}  // namespace

// A contact row mixes three kinds of value (proof, key and signature), hence Any; the other two
// lists hold one kind and can be stricter.
qxd::SectionSchema contact_list_schema() { return list_schema("contact_list", "contact", Code::Any); }
qxd::SectionSchema sibling_list_schema() { return list_schema("sibling_list", "device", Code::Ed25519Key); }
qxd::SectionSchema molecule_list_schema() { return list_schema("molecule_list", "group", Code::AnyHash); }

// Takes the section by value and returns it, so the caller must go on with the result. After an
// error the section and its rows are gone. Each call appends another field of the same name, which
// makes a list of three entries three fields.
std::expected<qxd::TypedSection, qxd::QxdSchemaError> write_list_rows(qxd::TypedSection section,
                                                                      std::string_view field,
                                                                      std::vector<qxd::QxdType> values) {
  if (auto r = section.append_field(field, std::move(values)); !r) return std::unexpected(r.error());
  return section;
}

std::expected<base::Bytes, YelbError> encode_contact_list(const std::vector<ContactListEntry>& entries) {
  qxd::TypedSection section{contact_list_schema(), {}};
  section.fields.reserve(entries.size());
  for (const auto& e : entries) {
    auto next = write_list_rows(std::move(section), "contact",
                                row(bytes_value(Kind::hP, e.handle_proof), bytes_value(Kind::ke, e.device_key),
                                    bytes_value(Kind::ge, e.signature)));
    if (!next) return std::unexpected(schema_error_to_yelb(next.error()));
    section = std::move(*next);
  }
  return encode_bare(std::move(section));
}

std::expected<base::Bytes, YelbError> encode_sibling_list(const std::vector<ListId>& keys) {
  auto section = one_value_rows(sibling_list_schema(), "device", Kind::ke, keys);
  if (!section) return std::unexpected(section.error());
  return encode_bare(std::move(*section));
}

std::expected<base::Bytes, YelbError> encode_molecule_list(const std::vector<ListId>& ids, base::Clock& clock) {
  auto section = one_value_rows(molecule_list_schema(), "group", Kind::hb, ids);
  if (!section) return std::unexpected(section.error());
  // Only the schema's name and the finished fields go into the document, not the schema itself.
  qxd::QxdSection body(section->schema.name);
  body.fields = std::move(section->fields);
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(body));
  auto doc = builder.build();
  if (!doc) return std::unexpected(YelbError::parse(std::move(doc.error())));
  return std::move(*doc);
}

std::expected<std::vector<ContactListEntry>, YelbError> decode_contact_list(base::ByteView stored) {
  auto section = parse_strict(contact_list_schema(), stored);
  if (!section) return std::unexpected(YelbError::parse(base::format("Contact list parse: {}", section.error().display())));
  std::vector<ContactListEntry> out;
  out.reserve(section->fields.size());
  for (const auto& f : section->fields) {
    if (f.name != "contact") continue;
    ContactListEntry e;
    bool proof = false, key = false, sig = false;
    for (const auto& v : f.values) {
      // take_bytes stands to the left of || so that it runs for each value; the other way round, a
      // hit would short-circuit later calls. Values are told apart by kind, not position, and of
      // two values of the same kind and right length the later one wins.
      proof = take_bytes(v, Kind::hP, e.handle_proof) || proof;
      key = take_bytes(v, Kind::ke, e.device_key) || key;
      sig = take_bytes(v, Kind::ge, e.signature) || sig;
    }
    // A row missing one of the three parts is left out without an error, so the result can be
    // shorter than the stored list.
    if (proof && key && sig) out.push_back(e);
  }
  return out;
}

std::expected<std::vector<ListId>, YelbError> decode_sibling_list(base::ByteView stored) {
  auto section = parse_strict(sibling_list_schema(), stored);
  if (!section) return std::unexpected(YelbError::parse(base::format("Sibling list parse: {}", section.error().display())));
  std::vector<ListId> out;
  out.reserve(section->fields.size());
  for (const auto& f : section->fields) {
    ListId id;
    // Looks at a row's first value only, unlike load_group_ids, which takes each matching one.
    if (f.name == "device" && !f.values.empty() && take_bytes(f.values.front(), Kind::ke, id)) out.push_back(id);
  }
  return out;
}

EntryKey identity_list_key(const DeviceVault& vault, std::string_view name) {
  // Saving and loading both get their key here, so a list is found again only with the same name
  // and seed. Calling this before set_identity is treated as a programming error, not as a result
  // the caller could handle.
  auto seed = vault.vault_seed();
  if (!seed) base::fatal("vault_seed() before set_identity on a device vault");
  return record_entry_key(name, seed->span());
}

std::expected<void, YelbError> save_contact_list(DeviceVault& vault, const std::vector<ContactListEntry>& entries) {
  // Encoding finishes before the put, so a refused entry leaves the stored list as it was. Nothing
  // is merged with the stored list: callers pass the complete one. The other save functions work
  // the same way.
  auto bytes = encode_contact_list(entries);
  if (!bytes) return std::unexpected(bytes.error());
  return vault.put(identity_list_key(vault, list_names::contacts), *bytes);
}

std::expected<void, YelbError> save_sibling_list(DeviceVault& vault, const std::vector<ListId>& keys) {
  auto bytes = encode_sibling_list(keys);
  if (!bytes) return std::unexpected(bytes.error());
  return vault.put(identity_list_key(vault, list_names::siblings), *bytes);
}

std::expected<void, YelbError> save_molecule_list(DeviceVault& vault, const std::vector<ListId>& ids,
                                                  base::Clock& clock) {
  auto bytes = encode_molecule_list(ids, clock);
  if (!bytes) return std::unexpected(bytes.error());
  return vault.put(identity_list_key(vault, list_names::molecules), *bytes);
}

std::expected<void, YelbError> save_bond_offer_list(DeviceVault& vault, const std::vector<ListId>& ids,
                                                  base::Clock& clock) {
  // Bond offers reuse the molecule encoding, section name included, so only the entry key tells
  // the two lists apart.
  auto bytes = encode_molecule_list(ids, clock);
  if (!bytes) return std::unexpected(bytes.error());
  return vault.put(identity_list_key(vault, list_names::bond_offers), *bytes);
}

std::expected<std::vector<ContactListEntry>, YelbError> load_contact_list(DeviceVault& vault) {
  auto stored = read_list(vault, list_names::contacts);
  if (!stored) return std::unexpected(stored.error());
  // The outer check has ruled out a failed read; this one handles an absent entry. Stored bytes
  // that don't parse still return an error.
  if (!*stored) return std::vector<ContactListEntry>{};
  return decode_contact_list(**stored);
}

std::expected<std::vector<ListId>, YelbError> load_sibling_list(DeviceVault& vault) {
  auto stored = read_list(vault, list_names::siblings);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::vector<ListId>{};
  return decode_sibling_list(**stored);
}

std::expected<std::vector<ListId>, YelbError> load_molecule_list(DeviceVault& vault) {
  return load_group_ids(vault, list_names::molecules, "group");
}

std::expected<std::vector<ListId>, YelbError> load_bond_offer_list(DeviceVault& vault) {
  // The last argument only words the error, here "offer list failed verified read: ...".
  return load_group_ids(vault, list_names::bond_offers, "offer");
}

}  // namespace yelb
