/*
 * Builds the bytes of a document's next generation in memory: new bodies, a header that indexes
 * old and new entries, and a trailer that locates the header. open_container finds the newest
 * generation, and write_visual_document builds on that snapshot without writing to the file. The
 * result carries the start offset and file size it was built for, so that the appending code can
 * check them under its lock. Offsets in the index are absolute, so the bytes are valid only at
 * that start.
 */
#include "qxd/container/generation_writer.hpp"

#include <algorithm>
#include <limits>

#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "qxd/container/generations.hpp"
#include "qxd/hash_slots.hpp"

namespace qxd {

namespace {

constexpr int kMaxHeaderPasses = 8;

// Labels have no position but do have a hash or values. An entry with neither is not a label.
bool is_label(const TocEntry& e) {
  return e.offset == 0 && e.size == 0 && e.count == 0 && (e.hash || !e.other_values.empty());
}

bool is_generation_label(std::string_view name) {
  return name == "gen" || name == "start" || name == "prev" || name == "tool" || name == "action";
}

bool listed(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

QxdType hb_of(base::ByteView bytes) {
  const auto h = primitives::blake3(bytes);
  return QxdType::bytes(Kind::hb, base::Bytes(h.begin(), h.end()));
}

// The new bytes go to `out` back to back; each gets its index entry.
void add_new(base::Bytes& out, std::vector<CarriedEntry>& added, std::vector<std::string>& names, std::uint64_t start,
             std::string_view name, base::ByteView bytes, std::uint64_t count, const std::optional<QxdType>& extra) {
  CarriedEntry e;
  e.name = std::string(name);
  // Must be taken before the bytes are inserted. With start 1000 and 200 bytes already in out, a
  // 50-byte body gets offset 1200 and the next one 1250.
  e.offset = start + out.size();
  e.size = bytes.size();
  e.count = count;
  e.hash = hb_of(bytes);
  e.key = extra;
  out.insert(out.end(), bytes.begin(), bytes.end());
  added.push_back(std::move(e));
  names.emplace_back(name);
}

}  // namespace

// Keeps a pointer to file, so the file must outlive the result.
std::expected<OpenContainer, ContainerError> open_container(const PositionedFile& file) {
  const ByteSource source = ByteSource::file(file);
  auto newest = locate_newest_generation(source);
  if (!newest) return std::unexpected(std::move(newest.error()));
  OpenContainer c;
  c.file = &file;
  c.file_size = source.size();
  // A document without a gen label counts as generation 0, so the first one appended to it is 1.
  c.generation = static_cast<std::uint32_t>(label_u64(newest->header.toc, "gen").value_or(0));
  c.newest = std::move(*newest);
  return c;
}

std::uint64_t next_generation_start(const GenerationHeader& newest) {
  std::uint64_t own_end = 0;
  if (__builtin_add_overflow(newest.offset, newest.declared_length, &own_end)) {
    // On overflow the end becomes the largest value, which the caller's comparison with the file
    // size then refuses.
    own_end = std::numeric_limits<std::uint64_t>::max();
  }
  return std::max(first_generation_end(newest, newest.end), own_end);
}

std::expected<BuiltGeneration, ContainerError> write_visual_document(const GenerationRequest& request,
                                                                     const OpenContainer& container) {
  using R = std::expected<BuiltGeneration, ContainerError>;
  const GenerationHeader& newest = container.newest;
  const auto size = container.file->size();
  if (!size) return R(std::unexpect, SourceError(SourceError::Io{"the document's size cannot be read"}));
  // The snapshot in container is only good while the file keeps its size; a different size means
  // its offsets may be stale.
  if (*size != container.file_size) {
    return R(std::unexpect, SourceError(SourceError::Io{"the document changed while its generation was built"}));
  }
  const std::uint64_t start = next_generation_start(newest);
  if (start > *size) return R(std::unexpect, SourceError(SourceError::OutOfRange{0, start, *size}));
  // Adding 1 to the largest 32-bit number would wrap the generation back to 0.
  if (container.generation == std::numeric_limits<std::uint32_t>::max()) {
    return R(std::unexpect, ContainerError::Header{base::format("generation {} is the last one a document can hold",
                                                                container.generation)});
  }

  // Readers refuse an `a` text that is not ASCII: the header would not read again.
  for (const std::string& label : {request.tool, request.action}) {
    if (std::any_of(label.begin(), label.end(), [](char ch) { return static_cast<unsigned char>(ch) > 0x7F; })) {
      return R(std::unexpect, ContainerError::Header{base::format("the label '{}' must be ASCII", label)});
    }
  }

  // Hashes the newest header as it lies in the file, over its full declared length; the new prev
  // label records this hash.
  auto previous = read_span_at(*container.file, newest.offset, newest.declared_length);
  if (!previous) return R(std::unexpect, SourceError(SourceError::Io{std::move(previous.error())}));
  GenerationLabels labels;
  labels.gen = container.generation + 1;
  labels.start = start;
  labels.prev = newest.offset;
  labels.prev_hash = primitives::blake3(*previous);
  labels.tool = request.tool;
  labels.action = request.action;

  BuiltGeneration out;
  out.start = start;
  out.file_size = *size;
  // Room for the bodies, the header and the trailer, so large bodies are not moved
  // again as the bytes grow.
  std::size_t room = 4096 + 128 * (newest.header.toc.size() + request.sections.size() + request.entries.size());
  for (const GenerationSection& s : request.sections) room += encoded_size_hint(s.section);
  for (const GenerationEntry& e : request.entries) room += e.bytes.size();
  base::reserve_large(out.bytes, room);
  std::vector<CarriedEntry> added;
  std::vector<std::string> new_names;
  for (const GenerationSection& s : request.sections) {
    const base::Bytes body = s.section.fields.empty() ? base::Bytes() : encode_section_bytes(s.section);
    add_new(out.bytes, added, new_names, start, s.section.name, body, s.section.fields.size(), s.extra);
  }
  for (const GenerationEntry& e : request.entries) {
    add_new(out.bytes, added, new_names, start, e.name, e.bytes, 0, e.extra);
  }
  const std::uint64_t bodies = out.bytes.size();
  const std::uint64_t header_at = start + bodies;

  std::vector<CarriedEntry> carried;
  for (const TocEntry& e : newest.header.toc) {
    // The generation's own labels are written afresh by the encoder. The is_label test lets an
    // entry with a body through even if it is named tool or gen.
    if (is_label(e) && is_generation_label(e.name)) continue;
    // A new body replaces the older entry of the same name, and dropped names vanish from the
    // index; their old bytes are not touched here.
    if (listed(request.dropped, e.name) || listed(new_names, e.name)) continue;
    CarriedEntry c = CarriedEntry::of(e);
    if (!is_label(e)) {
      // An offset of 0 stood for the end of the header that held it.
      c.offset = (e.size != 0 || e.count != 0) ? (e.offset == 0 ? newest.end : e.offset) : 0;
    }
    carried.push_back(std::move(c));
  }

  // The file length counts the header itself: encode until the length assumed is
  // the length written.
  base::Bytes header;
  std::uint64_t assumed = 0;
  bool settled = false;
  // Pass one assumes 0 and might yield 900 bytes; pass two assumes 900. If larger numbers stretch
  // that to 903, pass three assumes 903 and settles when it gets 903 back. The 16 added to the
  // file length is the trailer. The pass limit keeps a length that never settles from looping.
  for (int pass = 0; pass < kMaxHeaderPasses && !settled; ++pass) {
    header = encode_document_header(request.created, labels, carried, added, assumed, header_at + assumed + 16);
    settled = header.size() == assumed;
    assumed = header.size();
  }
  if (!settled) return R(std::unexpect, ContainerError::Header{"the generation header's length does not settle"});

  const base::ByteView new_bytes(out.bytes.data(), static_cast<std::size_t>(bodies));
  primitives::Blake3 generation_hash;
  // Covers the prefix, the bodies and the header while both hash slots still hold placeholders.
  generation_hash.update(base::as_bytes("qxd/gen/v1")).update(new_bytes).update(header);
  if (auto ok = fill_provenance_hash(header, generation_hash.finalize()); !ok) {
    return R(std::unexpect, ContainerError::Header{std::move(ok.error())});
  }
  primitives::Blake3 rolling;
  // Runs after the provenance hash is in place, so this second hash covers it too. Neither hash
  // covers the trailer.
  rolling.update(new_bytes).update(header);
  auto filled = fill_rolling_hash(std::move(header), rolling.finalize());
  if (!filled) return R(std::unexpect, ContainerError::Header{std::move(filled.error())});

  // Inserting may move the buffer, so new_bytes must not be used from here on.
  out.bytes.insert(out.bytes.end(), filled->begin(), filled->end());
  out.bytes.insert(out.bytes.end(), kTrailerMagic.begin(), kTrailerMagic.end());
  // Writes the header's offset as eight bytes, highest first: 0x1234 becomes six zero bytes, then
  // 12 and 34.
  for (int i = 7; i >= 0; --i) out.bytes.push_back(static_cast<std::uint8_t>(header_at >> (8 * i)));
  return out;
}

}  // namespace qxd
