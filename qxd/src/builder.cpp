#include "qxd/builder.hpp"

#include <algorithm>
#include <map>
#include <numeric>

#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "primitives/blake3_tree.hpp"
#include "qxd/header.hpp"
#include "slots/digest.hpp"
#include "slots/header_walk.hpp"

namespace qxd {

QxdBuilder::QxdBuilder() : QxdBuilder(base::system_clock()) {}

QxdBuilder::QxdBuilder(base::Clock& clock) : creation_time(QxdType::e(OrvenTime::e6(OrvenTime::now(clock)))) {}

QxdBuilder::QxdBuilder(NoTime) {}

QxdBuilder QxdBuilder::without_creation_time() { return QxdBuilder(NoTime{}); }

QxdBuilder& QxdBuilder::with_creation_time(std::optional<QxdType> time) {
  creation_time = std::move(time);
  return *this;
}

QxdBuilder& QxdBuilder::add_section(QxdSection section) {
  sections.push_back(BuilderSection{std::move(section), std::nullopt, false});
  return *this;
}

QxdBuilder& QxdBuilder::add_section_fields(std::string_view name, FieldPairs fields) {
  QxdSection section{std::string(name)};
  for (auto& [field_name, value] : fields) section.add_value(field_name, std::move(value));
  return add_section(std::move(section));
}

QxdBuilder& QxdBuilder::add_raw_section(std::string name, base::Bytes data) {
  raw_sections.push_back(RawSection{std::move(name), std::move(data), std::nullopt, false});
  return *this;
}

QxdBuilder& QxdBuilder::with_provenance_hash(DigestView hash) {
  provenance_hash.emplace();
  std::copy(hash.begin(), hash.end(), provenance_hash->begin());
  return *this;
}

QxdBuilder& QxdBuilder::with_signer(QxdType signer) {
  signer_pubkey = std::move(signer);
  signature = SignatureSlot{QxdType::bytes(Kind::ge, base::Bytes(64, 0)), base::Bytes(64, 0)};
  add_rolling_hash = false;
  return *this;
}

namespace {

constexpr std::size_t kChunkBytes = 1024;  // BLAKE3's chunk
// Documents from this size up take their provenance and rolling hashes from one tree.
constexpr std::size_t kSharedTreeBytes = 64 * 1024;

// A section body or raw section that the table of contents points at.
struct Positioned {
  std::size_t toc_piece;  // index into the header pieces
  const std::string* name;
  const std::optional<QxdType>* toc_value;
  base::Bytes hash;  // the encoded hb value, or empty
  std::uint64_t count;
  std::uint64_t length;
  std::uint64_t offset = 0;  // remembered
  std::uint64_t written_length = 0;
};

void encode_toc_entry(base::Bytes& out, const Positioned& p, bool with_hash) {
  out.clear();
  FieldWriter f(out, *p.name);
  if (with_hash && !p.hash.empty()) {
    base::Bytes& v = f.next_value();
    v.insert(v.end(), p.hash.begin(), p.hash.end());
  }
  if (*p.toc_value) (**p.toc_value).encode_into(f.next_value());
  QxdType::o(p.offset).encode_into(f.next_value());
  QxdType::b(p.written_length).encode_into(f.next_value());
  QxdType::n(p.count).encode_into(f.next_value());
  f.close();
}

// Replaces `piece` with the encoding of `v`, keeping its storage.
void encode_piece(base::Bytes& piece, const QxdType& v) {
  piece.clear();
  v.encode_into(piece);
}

std::uint64_t field_count(const BuilderSection& s) {
  return s.section.fields.size() + (s.last_field ? 1 : 0) + (s.encoded_field ? 1 : 0);
}

// "[" fields, then the borrowed field, "]".
void encode_body_with_values(base::Bytes& out, const QxdSection& section, const BorrowedValues& last) {
  out.push_back('[');
  for (const auto& f : section.fields) f.encode_into(out);
  FieldWriter w(out, last.field);
  if (!last.values.empty()) {
    base::Bytes& at = w.next_value();
    at.insert(at.end(), last.values.begin(), last.values.end());
  }
  w.close();
  out.push_back(']');
}

std::size_t total(const std::vector<base::Bytes>& pieces) {
  return std::accumulate(pieces.begin(), pieces.end(), std::size_t{0},
                         [](std::size_t s, const base::Bytes& p) { return s + p.size(); });
}

// The hash of `doc`, whose tree is `tree`, with the bytes of `zeros` read as zeros:
// the chunks they touch are copied, zeroed and hashed again.
Digest32 root_with_zeros(const primitives::Blake3Tree& tree, base::ByteView doc,
                         const detail::ZeroRanges& zeros) {
  std::map<std::size_t, base::Bytes> chunks;
  for (const detail::ZeroRange& z : zeros) {
    const std::size_t end = std::min(doc.size(), z.offset + z.len);
    for (std::size_t at = z.offset; at < end;) {
      const std::size_t index = at / kChunkBytes, chunk_at = index * kChunkBytes;
      auto [it, fresh] = chunks.try_emplace(index);
      if (fresh) {
        const auto bytes = doc.subspan(chunk_at, std::min(kChunkBytes, doc.size() - chunk_at));
        it->second.assign(bytes.begin(), bytes.end());
      }
      const std::size_t stop = std::min(end, chunk_at + it->second.size());
      std::fill(it->second.begin() + static_cast<std::ptrdiff_t>(at - chunk_at),
                it->second.begin() + static_cast<std::ptrdiff_t>(stop - chunk_at), std::uint8_t{0});
      at = stop;
    }
  }
  std::vector<primitives::Blake3ChunkChange> changes;
  for (const auto& [index, bytes] : chunks) changes.push_back({index, bytes});
  return tree.root_with_changed_chunks(changes);
}

// The hash of `doc` after the `len` bytes at `offset` changed since `tree` was made.
Digest32 root_with_fresh_range(const primitives::Blake3Tree& tree, base::ByteView doc, std::size_t offset,
                               std::size_t len) {
  std::vector<primitives::Blake3ChunkChange> changes;
  for (std::size_t index = offset / kChunkBytes; index * kChunkBytes < offset + len; ++index) {
    const std::size_t at = index * kChunkBytes;
    changes.push_back({index, doc.subspan(at, std::min(kChunkBytes, doc.size() - at))});
  }
  return tree.root_with_changed_chunks(changes);
}

}  // namespace

std::expected<BuiltDocument, std::string> QxdBuilder::build_document() {
  auto bytes = build();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  BuiltDocument doc;
  doc.bytes = std::move(*bytes);
  // What the builder writes always reads back (its tests hold it to that).
  auto header = QxdHeader::parse(doc.bytes);
  if (!header) return std::unexpected("built header does not read: " + header.error());
  doc.header = std::move(*header);
  return doc;
}

std::expected<base::Bytes, std::string> QxdBuilder::build() {
  QxdBuilder b = std::move(*this);
  *this = without_creation_time();

  // 1. Bodies, back to back in the buffer that becomes the document (the header
  // goes in front of them at the end): one large buffer, written once, and no
  // copy into a fresh one.
  std::uint64_t raw_total = 0;
  for (const auto& r : b.raw_sections) raw_total += r.data.size();
  std::size_t room = 4096 + raw_total;
  for (const auto& s : b.sections) {
    room += encoded_size_hint(s.section) + 160;
    if (s.last_field) room += s.last_field->data.size() + s.last_field->field.size() + 64;
    if (s.encoded_field) room += s.encoded_field->values.size() + s.encoded_field->field.size() + 64;
    if (s.last_field && s.encoded_field) return std::unexpected("a section takes one borrowed field");
    if (s.encoded_field) {
      if (auto ok = validate_qxd_name(s.encoded_field->field); !ok) return std::unexpected(ok.error());
    }
  }
  for (const auto& f : b.header_fields) room += encoded_size_hint(f);
  base::Bytes doc;
  base::reserve_large(doc, room);
  std::vector<std::pair<std::size_t, std::size_t>> body_spans(b.sections.size());  // offset, length
  for (std::size_t i = 0; i < b.sections.size(); ++i) {
    const std::size_t at = doc.size();
    const BuilderSection& s = b.sections[i];
    if (s.last_field) {
      s.section.encode_body_into(doc, s.last_field->field, s.last_field->bit_depth, s.last_field->shape,
                                 s.last_field->data);
    } else if (s.encoded_field) {
      encode_body_with_values(doc, s.section, *s.encoded_field);
    } else if (!s.section.fields.empty()) {
      s.section.encode_body_into(doc);
    }
    body_spans[i] = {at, doc.size() - at};
  }
  const std::uint64_t body_total = doc.size();
  auto body = [&](std::size_t i) { return base::ByteView(doc).subspan(body_spans[i].first, body_spans[i].second); };

  // 2. Header pieces: magic with z and y, b, l, the slots and n, one per entry, ">".
  // Each piece keeps its storage when a pass writes it again.
  const std::uint64_t entries =
      b.sections.size() + b.raw_sections.size() + b.header_fields.size() + (b.avatar_id ? 1 : 0);
  std::vector<base::Bytes> header;
  header.reserve(5 + entries + 1);
  base::Bytes& prefix = header.emplace_back();  // the magic, z and y
  prefix.reserve(32);
  prefix.assign(std::begin(qxd_magic), std::end(qxd_magic));
  QxdType::z(b.version).encode_into(prefix);
  QxdType::y(b.backward_compat).encode_into(prefix);
  const std::size_t b_piece = header.size();
  header.emplace_back().reserve(16);
  encode_piece(header[b_piece], QxdType::b(0));
  const std::size_t l_piece = header.size();
  header.emplace_back().reserve(16);
  encode_piece(header[l_piece], QxdType::l(0));

  std::optional<std::size_t> hb_in_slots;
  base::Bytes& slots = header.emplace_back();
  slots.reserve(160 + (b.signature ? b.signature->raw.size() : 0));
  if (b.creation_time) b.creation_time->encode_into(slots);
  const std::size_t hp_in_slots = slots.size();
  if (b.provenance_hash) {
    QxdType::bytes(Kind::hp, base::Bytes(b.provenance_hash->begin(), b.provenance_hash->end())).encode_into(slots);
  } else {
    append_hash_placeholder(slots, 'p');
  }
  if (b.signer_pubkey) b.signer_pubkey->encode_into(slots);
  if (b.signature) {
    b.signature->value.encode_into(slots);
  } else if (b.add_rolling_hash) {
    hb_in_slots = slots.size();
    append_hash_placeholder(slots, 'b');
  }
  const std::size_t slots_piece = header.size() - 1;
  QxdType::n(entries).encode_into(slots);

  // 3. Entries, with the body hashes of hashed sections.
  std::vector<Positioned> positioned;
  positioned.reserve(b.sections.size() + b.raw_sections.size());
  auto hash_of = [&](bool hashed, base::ByteView bytes) -> base::Bytes {
    if (!hashed && !b.hash_all_sections) return {};
    const Digest32 hash = primitives::blake3(bytes);
    return QxdType::bytes(Kind::hb, base::Bytes(hash.begin(), hash.end())).encode();
  };
  for (std::size_t i = 0; i < b.sections.size(); ++i) {
    const auto& s = b.sections[i];
    if (field_count(s) == 0) {
      FieldWriter f(header.emplace_back(), s.section.name);
      if (s.toc_value) s.toc_value->encode_into(f.next_value());
      f.close();
      continue;
    }
    positioned.push_back(Positioned{header.size(), &s.section.name, &s.toc_value, hash_of(s.hashed, body(i)),
                                    field_count(s), body_spans[i].second});
    header.emplace_back();
  }
  for (const auto& r : b.raw_sections) {
    positioned.push_back(
        Positioned{header.size(), &r.name, &r.toc_value, hash_of(r.hashed, r.data), 0, r.data.size()});
    header.emplace_back();
  }
  // First form of the positioned entries: o 0, b 0 and no hash.
  for (auto& p : positioned) {
    header[p.toc_piece].reserve(96 + p.name->size() + p.hash.size());
    encode_toc_entry(header[p.toc_piece], p, false);
  }
  for (const auto& f : b.header_fields) header.push_back(f.encode());
  if (b.avatar_id) {
    header.push_back(
        QxdField{"avatar_id", {QxdType::bytes(Kind::hp, base::Bytes(b.avatar_id->begin(), b.avatar_id->end()))}}
            .encode());
  }
  header.emplace_back(1, std::uint8_t{'>'});

  // 4. Layout passes.
  std::uint64_t header_length = 0;
  std::uint64_t file_length = 0;
  auto pass = [&]() -> bool {
    bool changed = false;
    const std::uint64_t h = total(header);
    if (h != header_length) {
      encode_piece(header[b_piece], QxdType::b(h));
      header_length = h;
      changed = true;
    }
    const std::uint64_t f = total(header) + body_total + raw_total;
    if (f != file_length) {
      encode_piece(header[l_piece], QxdType::l(f));
      file_length = f;
      changed = true;
    }
    std::uint64_t offset = h;
    for (auto& p : positioned) {
      if (offset != p.offset || p.length != p.written_length) {
        p.offset = offset;
        p.written_length = p.length;
        encode_toc_entry(header[p.toc_piece], p, true);
        changed = true;
      }
      offset += p.length;
    }
    return changed;
  };
  if (auto settled = detail::settle_layout(pass); !settled) return std::unexpected(settled.error());

  // 5. Raw sections after the bodies, then the header in front (moved within
  // the buffer when it has room).
  for (const auto& r : b.raw_sections) doc.insert(doc.end(), r.data.begin(), r.data.end());
  doc.insert(doc.begin(), header_length, std::uint8_t{0});
  auto at = doc.begin();
  for (const auto& p : header) at = std::copy(p.begin(), p.end(), at);

  // 6. Provenance hash, taken while hp and hb hold zeros; 7. the rolling hash,
  // over the document with its provenance hash in place. When the slots lie where
  // the hash-slot readers look (no signer key between hp and hb, a creation time
  // that reads as one), the slots are known: hp and hb hold zeros, so the
  // provenance hash only zeroes signatures and the rolling hash is the plain digest.
  const bool slots_known =
      !b.signer_pubkey && (!b.creation_time || b.creation_time->kind() == Kind::e);
  if (slots_known) {
    std::size_t slots_at = 0;
    for (std::size_t i = 0; i < slots_piece; ++i) slots_at += header[i].size();
    const std::size_t hp_payload = slots_at + hp_in_slots + 4;
    const std::size_t hb_payload = hb_in_slots ? slots_at + *hb_in_slots + 4 : 0;
    const bool rolling = !b.signature && b.add_rolling_hash;
    detail::ZeroRanges signatures;
    if (!b.provenance_hash) detail::signature_payloads(doc, {}, signatures);
    if (!b.provenance_hash && rolling && doc.size() >= kSharedTreeBytes) {
      // Both hashes cover the whole document: the provenance hash reads the signature
      // payloads as zeros, the rolling hash reads the provenance slot filled. One tree
      // of the document gives both, with only the chunks that differ hashed again.
      const primitives::Blake3Tree tree(doc);
      const Digest32 provenance = root_with_zeros(tree, doc, signatures);
      std::copy(provenance.begin(), provenance.end(), doc.begin() + static_cast<std::ptrdiff_t>(hp_payload));
      const Digest32 hash = root_with_fresh_range(tree, doc, hp_payload, 32);
      std::copy(hash.begin(), hash.end(), doc.begin() + static_cast<std::ptrdiff_t>(hb_payload));
      return doc;
    }
    if (!b.provenance_hash) {
      const Digest32 hash = detail::digest_with_zeros(doc, std::move(signatures));
      std::copy(hash.begin(), hash.end(), doc.begin() + static_cast<std::ptrdiff_t>(hp_payload));
    }
    if (rolling) {
      const Digest32 hash = primitives::blake3(doc);
      std::copy(hash.begin(), hash.end(), doc.begin() + static_cast<std::ptrdiff_t>(hb_payload));
    }
    return doc;
  }
  if (!b.provenance_hash) {
    auto hash = compute_provenance_hash(doc);
    if (!hash) return std::unexpected(hash.error());
    auto pos = detail::walk_header_prefix(doc, detail::digest_words_no_magic);
    if (!pos) return std::unexpected(pos.error());
    if (*pos >= doc.size()) return std::unexpected(base::format("Pointer {} beyond file size {}", *pos, doc.size()));
    if (doc[*pos] != 'h') {
      return std::unexpected(detail::found_byte_text("No provenance hash placeholder found", doc, *pos));
    }
    auto at = find_provenance_hash(doc, *pos);
    if (!at) return std::unexpected(at.error());
    std::copy(hash->begin(), hash->end(), doc.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  if (!b.signature && b.add_rolling_hash) {
    auto hash = compute_rolling_hash(doc);
    if (!hash) return std::unexpected(hash.error());
    auto filled = fill_rolling_hash(std::move(doc), *hash);
    if (!filled) return std::unexpected(filled.error());
    doc = std::move(*filled);
  }
  return doc;
}

}  // namespace qxd
