/*
 * Builds a document in memory from the added sections. The bodies are encoded once; the header is
 * kept as separate pieces, so that its length fields and table entries can be replaced until
 * nothing moves any more. Then the pieces are joined and the hashes are filled into slots already
 * in place, the provenance hash first and, if wanted, the rolling hash over the result.
 */
#include "qxd/builder.hpp"

#include <numeric>

#include "qxd/hash_slots.hpp"
#include "qxd/orven_time.hpp"

namespace qxd {
namespace {

constexpr int kMaxLayoutPasses = 10;

base::Bytes encoded(const QxdType& v) { return v.encode(); }

std::size_t total_size(const std::vector<base::Bytes>& pieces) {
  std::size_t n = 0;
  for (const auto& p : pieces) n += p.size();
  return n;
}

}  // namespace

// The default time is taken when the builder is made, not when build runs;
// with_creation_time(std::nullopt) leaves the field out.
QxdBuilder::QxdBuilder() : creation_time_(QxdType::e(OrvenTime::e6(OrvenTime::now()))) {}

QxdBuilder& QxdBuilder::with_creation_time(std::optional<QxdType> time) {
  creation_time_ = std::move(time);
  return *this;
}

QxdBuilder& QxdBuilder::add_section(QxdSection section) {
  sections_.push_back(std::move(section));
  return *this;
}

std::expected<base::Bytes, std::string> QxdBuilder::build() && {
  // Bodies: one per section with fields, empty for a section without.
  std::vector<base::Bytes> bodies(sections_.size());
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (!sections_[i].fields.empty()) sections_[i].encode_body_into(bodies[i]);
  }

  // Header pieces: magic, z+y, b, l, (e, hp, hb, n), one per TOC entry, '>'.
  std::vector<base::Bytes> header;
  header.push_back({0x52, 0xC3, 0x85, 0x3C});
  base::Bytes zy = encoded(QxdType::z(version_));
  QxdType::y(backward_compat_).encode_into(zy);
  header.push_back(std::move(zy));
  // The index is kept because the layout passes replace this piece by position.
  const std::size_t b_piece = header.size();
  header.push_back(encoded(QxdType::b(0)));
  const std::size_t l_piece = header.size();
  header.push_back(encoded(QxdType::l(0)));
  base::Bytes slots;
  if (creation_time_) creation_time_->encode_into(slots);
  base::Bytes hp = write_hash_placeholder('p');
  slots.insert(slots.end(), hp.begin(), hp.end());
  if (add_rolling_hash_) {
    base::Bytes hb = write_hash_placeholder('b');
    slots.insert(slots.end(), hb.begin(), hb.end());
  }
  QxdType::n(sections_.size()).encode_into(slots);
  header.push_back(std::move(slots));
  const std::size_t toc_first = header.size();
  auto toc_entry = [&](std::size_t i, std::uint64_t offset, std::uint64_t size) {
    QxdField field{sections_[i].name, {}};
    if (!sections_[i].fields.empty()) {
      // A section without fields gets an entry with its name alone, as it has no body to point at.
      field.values = {QxdType::o(offset), QxdType::b(size), QxdType::n(sections_[i].fields.size())};
    }
    return field.encode();
  };
  for (std::size_t i = 0; i < sections_.size(); ++i) header.push_back(toc_entry(i, 0, 0));
  header.push_back({'>'});

  // Layout passes until the header length, file length and every offset hold still.
  std::uint64_t header_len = 0;
  std::uint64_t file_len = 0;
  std::vector<std::uint64_t> offsets(sections_.size(), 0);
  std::vector<std::uint64_t> sizes(sections_.size(), 0);
  std::vector<bool> written(sections_.size(), false);
  int changed_passes = 0;
  for (;;) {
    bool changed = false;
    // Lengths and offsets depend on each other: a larger number can take more bytes, which
    // lengthens the header and shifts every offset. Values measured before a replacement are put
    // right in the next pass.
    std::uint64_t h = total_size(header);
    if (h != header_len) {
      header[b_piece] = encoded(QxdType::b(h));
      header_len = h;
      changed = true;
    }
    std::uint64_t f = total_size(header) + total_size(bodies);
    if (f != file_len) {
      header[l_piece] = encoded(QxdType::l(f));
      file_len = f;
      changed = true;
    }
    std::uint64_t offset = h;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].fields.empty()) continue;
      std::uint64_t size = bodies[i].size();
      if (!written[i] || offsets[i] != offset || sizes[i] != size) {
        header[toc_first + i] = toc_entry(i, offset, size);
        offsets[i] = offset;
        sizes[i] = size;
        written[i] = true;
        changed = true;
      }
      offset += size;
    }
    // Only a pass that replaced nothing proves that the numbers written match the layout. At most
    // nine passes may change something; the tenth gives up.
    if (!changed) break;
    if (++changed_passes == kMaxLayoutPasses) {
      return std::unexpected(std::string("Failed to stabilize header after 10 iterations"));
    }
  }

  base::Bytes doc;
  doc.reserve(file_len);
  for (const auto& p : header) doc.insert(doc.end(), p.begin(), p.end());
  for (const auto& p : bodies) doc.insert(doc.end(), p.begin(), p.end());

  // Order matters: the rolling hash covers the filled provenance hash, while the provenance hash
  // treats the rolling slot as zeros. Filling overwrites placeholder bytes, so no length or offset
  // changes.
  auto provenance = compute_provenance_hash(doc);
  if (!provenance) return std::unexpected(provenance.error());
  if (auto filled = fill_provenance_hash(doc, *provenance); !filled) {
    return std::unexpected(filled.error());
  }
  if (add_rolling_hash_) {
    auto rolling = compute_rolling_hash(doc);
    if (!rolling) return std::unexpected(rolling.error());
    return fill_rolling_hash(std::move(doc), *rolling);
  }
  return doc;
}

}  // namespace qxd
