/*
 * Verifies a manifest document against the signing key and turns its sections into the entries of
 * one channel. read_update_manifest drives the work: it checks the header, then walks the parsed
 * sections, handing those named for the channel to ManifestReader::row and picking up the release
 * notes hash on the way. The small helpers turn absent or mistyped fields into null or 0, which
 * leaves row to decide which gaps discard an entry. pick_platform_entry then selects the entry for
 * this build's system and architecture.
 */
#include "qorvat/network/updates/manifest.hpp"

#include "qorvat/network/updates/update_files.hpp"
#include "qxd/header.hpp"
#include "qxd/verified.hpp"

namespace qorvat::network {
namespace {

// The first value of the first field named `name`, if any.
const qxd::QxdType* first_value(const qxd::QxdSection& section, std::string_view name) {
  for (const auto& field : section.fields) {
    // The first field of that name settles the result: if it has no values the answer is null,
    // even when a later field of the same name has one.
    if (field.name == name) return field.values.empty() ? nullptr : &field.values.front();
  }
  return nullptr;
}

const std::string* text_of(const qxd::QxdType* v) {
  if (v == nullptr || (v->kind() != qxd::Kind::x && v->kind() != qxd::Kind::nu)) return nullptr;
  return v->text_payload();
}

// z and the unsigned integer kinds (u, u3 to u7, o, n); 0 for anything else.
std::uint64_t unsigned_of(const qxd::QxdType* v) {
  if (v == nullptr) return 0;
  switch (v->kind()) {
    case qxd::Kind::u:
      return v->get_if<qxd::Counted>()->value;
    case qxd::Kind::u7: {
      const qxd::u128 wide = *v->get_if<qxd::u128>();
      // A value of 2^64 or more becomes 0 instead of losing its high bits, so 2^64 + 5 reads as 0,
      // not 5.
      return wide >> 64 ? 0 : static_cast<std::uint64_t>(wide);
    }
    case qxd::Kind::z:
    case qxd::Kind::u3:
    case qxd::Kind::u4:
    case qxd::Kind::u5:
    case qxd::Kind::u6:
    case qxd::Kind::o:
    case qxd::Kind::n:
      return *v->get_if<std::uint64_t>();
    default:
      return 0;
  }
}

}  // namespace

// Builds entries; the only place one is made.
struct ManifestReader {
  static std::optional<ManifestEntry> row(const qxd::QxdSection& section) {
    const qxd::QxdType* hash = first_value(section, "hash");
    const std::string* platform = text_of(first_value(section, "platform"));
    const std::string* arch = text_of(first_value(section, "arch"));
    const std::string* url = text_of(first_value(section, "url"));
    // These four fields are required and a row lacking one is dropped; commit, version and size
    // may be absent.
    if (hash == nullptr || hash->kind() != qxd::Kind::hb || platform == nullptr || arch == nullptr ||
        url == nullptr) {
      return std::nullopt;
    }
    const auto digest = qxd::bytes32_of(*hash, qxd::Kind::hb);
    if (!digest) return std::nullopt;
    ManifestEntry e;
    e.platform_ = *platform;
    e.arch_ = *arch;
    e.url_ = *url;
    e.hash_ = *digest;
    if (const qxd::QxdType* commit = first_value(section, "commit"); commit && commit->kind() == qxd::Kind::hs) {
      e.commit_ = *commit->bytes_payload();
    }
    // A missing or mistyped part counts as 0, so a row with only major 9 becomes 9.0.0. A size of
    // 0 likewise stands for "not given", and verify_artefact_file then skips its length
    // comparison.
    e.version_ = {unsigned_of(first_value(section, "major")), unsigned_of(first_value(section, "minor")),
                  unsigned_of(first_value(section, "patch"))};
    e.size_ = unsigned_of(first_value(section, "size"));
    return e;
  }
};

std::string_view manifest_path(std::uint8_t channel) { return channel == 0 ? kReleaseManifestPath : kDevManifestPath; }

std::string_view manifest_section(std::uint8_t channel) { return channel == 0 ? kReleaseSection : kDevSection; }

std::expected<UpdateManifest, std::string> read_update_manifest(base::ByteView doc, std::uint8_t channel,
                                                                const std::array<std::uint8_t, 32>& signing_key) {
  auto header = qxd::parse_verified_header(doc, signing_key);
  if (!header) return std::unexpected("manifest verification: " + header.error());
  UpdateManifest manifest;
  if (header->creation_time) {
    const auto time = header->creation_time->time();
    if (time && time->backing() == qxd::OrvenTime::Backing::e6) {
      manifest.created = static_cast<std::uint64_t>(time->as_e6());
    }
  }
  auto sections = qxd::parse_toc_sections(header->toc, doc, header->header_length);
  if (!sections) return std::unexpected("manifest sections: " + sections.error());
  const std::string_view wanted = manifest_section(channel);
  for (const auto& section : *sections) {
    // The first notes hash that converts to 32 bytes wins; until then later notes sections are
    // still tried.
    if (section.name == kReleaseNotesSection && !manifest.notes_hash) {
      if (const qxd::QxdType* hash = first_value(section, "hash"); hash && hash->kind() == qxd::Kind::hb) {
        manifest.notes_hash = qxd::bytes32_of(*hash, qxd::Kind::hb);
      }
    }
    if (section.name != wanted) continue;
    // An incomplete row is skipped without failing the manifest; only a channel left with no entry
    // at all is an error.
    if (auto entry = ManifestReader::row(section)) manifest.entries.push_back(std::move(*entry));
  }
  if (manifest.entries.empty()) return std::unexpected(std::string("manifest carried no artefact sections for this channel"));
  return manifest;
}

std::optional<ManifestEntry> pick_platform_entry(std::span<const ManifestEntry> entries) {
  // With duplicate rows for one platform the earliest in the document wins.
  for (const auto& e : entries) {
    if (e.platform() == kUpdateOs && e.arch() == kUpdateArch) return e;
  }
  return std::nullopt;
}

}  // namespace qorvat::network
