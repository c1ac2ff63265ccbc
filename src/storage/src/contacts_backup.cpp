/*
 * Turns contacts into a sealed backup and reads them back. The backup's name and its sealing key
 * come from the same two secrets, hashed with different tags. Writing puts a version and one
 * "contact" field per row into a section, builds a document from it and seals that; opening
 * unseals it, applies the same schema, refuses newer versions and decodes the rows. The values in
 * a contact field are told apart by position, so the writer and `read_row` must change together.
 */
#include "qorvat/storage/contacts_backup.hpp"

#include <cstring>
#include <utility>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"
#include "yelb/seal.hpp"

namespace qorvat::storage {

namespace {

using qxd::Kind;
using qxd::QxdType;

// Changing this tag changes the name of every backup, and changing the key tag below leaves
// existing backups impossible to open.
constexpr std::string_view kNameTag = "contacts_storage_key_v1";
// The backup format this program writes and reads.
constexpr std::uint8_t kBackupVersion = 0;
constexpr std::string_view kKeyTag = "contacts_v1";

primitives::Blake3Digest seed_hash(Secret32View handle_seed, Secret32View fleet_key, std::string_view tag) {
  primitives::Blake3 h;
  h.update(handle_seed).update(fleet_key).update(base::as_bytes(tag));
  return h.finalize();
}

QxdType bytes_value(Kind k, std::span<const std::uint8_t> b) { return QxdType::bytes(k, base::Bytes(b.begin(), b.end())); }

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> take(const QxdType& v, Kind kind) {
  // The kind is checked before the payload pointer is dereferenced, and the length before the
  // fixed-size copy.
  if (v.kind() != kind) return std::nullopt;
  const base::Bytes& b = *v.bytes_payload();
  if (b.size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out;
  std::memcpy(out.data(), b.data(), N);
  return out;
}

// proof, party key, pin, name, [pubkey], trust, added.
std::optional<BackupRow> read_row(const std::vector<QxdType>& v) {
  // The count alone tells whether the optional pubkey is there: seven values with it, six without.
  if (v.size() != 6 && v.size() != 7) return std::nullopt;
  auto proof = take<32>(v[0], Kind::hP);
  auto party = take<32>(v[1], Kind::ke);
  auto pin = take<64>(v[2], Kind::ge);
  if (!proof || !party || !pin || v[3].kind() != Kind::x) return std::nullopt;
  BackupRow row{*v[3].text_payload(), *proof, *party, *pin, 0, std::nullopt, 0};
  // With six values, trust is at index 4 and the time at 5. With seven, the pubkey takes 4 and
  // moves them to 5 and 6.
  std::size_t at = 4;
  if (v.size() == 7) {
    row.pubkey = take<32>(v[at++], Kind::ke);
    if (!row.pubkey) return std::nullopt;
  }
  // The writer's natural-width unsigned comes back in whatever width it was written.
  auto trust = v[at].kind() == Kind::o || v[at].kind() == Kind::n ? std::nullopt : v[at].as_u64();
  const auto* added = v[at + 1].get_if<qxd::OrvenTime>();
  // Trust must fit the row's single byte: 255 is taken, while 256 rejects the row rather than
  // being cut to 0.
  if (!trust || *trust > 255 || !added || added->backing() != qxd::OrvenTime::Backing::e6) return std::nullopt;
  row.trust = static_cast<std::uint8_t>(*trust);
  row.added = added->as_e6();
  return row;
}

}  // namespace

std::string CloudContactsError::display() const {
  switch (kind) {
    case Kind::Encryption: return "Encryption error: " + text;
    case Kind::Decryption: return "Decryption error: " + text;
    case Kind::Parse: return "Parse error: " + text;
    case Kind::Network: return "Network error: " + text;
  }
  return text;
}

// Siblings are included here, unlike in `friend_list_rows`.
std::vector<BackupRow> contacts_backup_rows(const std::vector<types::Contact>& contacts) {
  std::vector<BackupRow> rows;
  rows.reserve(contacts.size());
  for (const auto& c : contacts) {
    rows.push_back(BackupRow{c.published_name, c.identity_hash, c.identity_key, c.identity_signature, c.added, c.pubkey,
                             c.trust_level});
  }
  return rows;
}

qxd::SectionSchema cloud_contacts_schema() {
  qxd::SectionSchema s;
  s.name = "cloud_contacts";
  s.fields.push_back(qxd::FieldSpec{"version", qxd::TypeConstraint::Code::AnyUnsigned, false, {}, {}});
  // A contact mixes hashes, keys, text, a number and a time, so the schema accepts any type and
  // `read_row` does the exact checks.
  s.fields.push_back(qxd::FieldSpec{"contact", qxd::TypeConstraint::Code::Any, false, {}, {}});
  return s;
}

std::string contacts_backup_name(Secret32View handle_seed, Secret32View fleet_key) {
  return base::base64url_encode(seed_hash(handle_seed, fleet_key, kNameTag));
}

base::Secret<32> contacts_backup_key(Secret32View handle_seed, Secret32View fleet_key) {
  auto digest = seed_hash(handle_seed, fleet_key, kKeyTag);
  base::Secret<32> key{std::span<const std::uint8_t, 32>(digest)};
  // The digest is the key itself, so this plain copy is wiped once the secret holds its own.
  base::wipe(digest);
  return key;
}

std::expected<base::Bytes, CloudContactsError> cloud_contacts_document(const std::vector<BackupRow>& rows,
                                                                       Secret32View backup_key, base::Clock& clock) {
  auto section = qxd::TypedSection::set_u8(qxd::TypedSection{cloud_contacts_schema(), {}}, "version", kBackupVersion);
  if (!section) return std::unexpected(CloudContactsError::parse(section.error().display()));
  // The rows are appended to the fields directly, so this confirms once that the schema has the
  // field.
  auto spec = section->field_def("contact");
  if (!spec) return std::unexpected(CloudContactsError::parse(spec.error().display()));
  for (const auto& r : rows) {
    std::vector<QxdType> values;
    values.reserve(7);
    values.push_back(bytes_value(Kind::hP, r.proof));
    values.push_back(bytes_value(Kind::ke, r.party_key));
    values.push_back(bytes_value(Kind::ge, r.pin));
    values.push_back(QxdType::x(r.name));
    // Left out entirely when absent, with no filler value, which is what makes the row six values
    // long.
    if (r.pubkey) values.push_back(bytes_value(Kind::ke, *r.pubkey));
    values.push_back(QxdType::u(r.trust));
    values.push_back(QxdType::e(qxd::OrvenTime::e6(r.added)));
    section->fields.push_back(qxd::QxdField{"contact", std::move(values)});
  }
  // Encoded only to catch an error while the section is still whole; the bytes are dropped and the
  // builder produces the real document from the same fields.
  if (auto body = section->encode(); !body) return std::unexpected(CloudContactsError::parse(body.error().display()));

  qxd::QxdSection body(section->schema.name);
  body.fields = std::move(section->fields);
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(body));
  auto doc = builder.build();
  if (!doc) return std::unexpected(CloudContactsError::parse(std::move(doc.error())));
  auto sealed = yelb::seal_with_key(*doc, backup_key);
  if (!sealed) return std::unexpected(CloudContactsError::encryption(std::move(sealed.error())));
  return std::move(*sealed);
}

std::expected<std::vector<BackupRow>, CloudContactsError> open_contacts_backup(base::ByteView sealed,
                                                                               Secret32View backup_key) {
  auto doc = yelb::open_with_key(sealed, backup_key);
  if (!doc) return std::unexpected(CloudContactsError::decryption(std::move(doc.error())));
  auto section = qxd::read_typed_section(cloud_contacts_schema(), *doc);
  // Wiped before the result is looked at, so that the error return below cannot skip it.
  base::wipe(*doc);
  if (!section) return std::unexpected(CloudContactsError::parse(section.error().display()));
  // A later format may carry what these rows cannot: such a backup is not ours to read.
  for (const auto& f : section->fields) {
    if (f.name != "version" || f.values.empty()) continue;
    const auto version = f.values.front().as_u64();
    // A stored 0 passes and a 1 is refused. A backup with no version value, or one that does not
    // read as an unsigned number, is not refused here.
    if (version && *version > kBackupVersion) {
      return std::unexpected(CloudContactsError::parse(base::format("backup version {} is newer than {}", *version, kBackupVersion)));
    }
    break;
  }
  std::vector<BackupRow> rows;
  for (const auto& f : section->fields) {
    if (f.name != "contact") continue;
    // A malformed contact is left out without an error, so one bad row does not cost the others
    // and the result may be shorter than the backup.
    if (auto row = read_row(f.values)) rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace qorvat::storage
