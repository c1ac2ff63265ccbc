/*
 * Encodes the header of a new generation and reads an existing one back from a source. Encoding
 * writes fixed leading values, two hash placeholders, the labels of the generation and then the
 * carried and added entries. Reading takes a bounded window to learn the declared length, then
 * reads exactly that many bytes and parses them.
 */
#include "qxd/container/generation_header.hpp"

#include <algorithm>

#include "container/header_probe.hpp"
#include "qxd/section.hpp"

namespace qxd {

namespace {

void append(base::Bytes& out, const QxdType& v) { v.encode_into(out); }

void append_field(base::Bytes& out, std::string_view name, std::vector<QxdType> values) {
  QxdField{std::string(name), std::move(values)}.encode_into(out);
}

// An entry as the container carries it: its hash, then either its other values
// (a label: no offset, size or count, but a hash or values) or its key and, when
// it has a size or count, the o, b and n values. A signature is never written.
void append_entry(base::Bytes& out, const CarriedEntry& e) {
  std::vector<QxdType> values;
  if (e.hash) values.push_back(*e.hash);
  // An entry with neither position, hash nor other values falls to the second branch, where only a
  // key could be written.
  bool positionless = e.offset == 0 && e.size == 0 && e.count == 0;
  if (positionless && (e.hash || !e.other_values.empty())) {
    values.insert(values.end(), e.other_values.begin(), e.other_values.end());
  } else {
    if (e.key) values.push_back(*e.key);
    // Size or count alone is enough to write all three. An entry at 1200 with size 40 and count 3
    // gets o 1200, b 40, n 3; with both at zero its offset is left out.
    if (e.size != 0 || e.count != 0) {
      values.push_back(QxdType::o(e.offset));
      values.push_back(QxdType::b(e.size));
      values.push_back(QxdType::n(e.count));
    }
  }
  append_field(out, e.name, std::move(values));
}

}  // namespace

// Copies the name and values out of the parsed views, so the result does not depend on the
// header's bytes staying alive.
CarriedEntry CarriedEntry::of(const TocEntry& e) {
  auto value = [](const std::optional<ValueView>& v) { return v ? std::optional<QxdType>(v->to_value()) : std::nullopt; };
  return CarriedEntry{std::string(e.name), e.offset,           e.size, e.count, value(e.hash), value(e.signature),
                      value(e.key),        e.other_values.to_values()};
}

base::Bytes encode_document_header(const std::optional<QxdType>& creation_time, const GenerationLabels& labels,
                                   std::span<const CarriedEntry> carried, std::span<const CarriedEntry> added,
                                   std::uint64_t header_length, std::uint64_t file_length) {
  base::Bytes out(qxd_magic, qxd_magic + 4);
  append(out, QxdType::z(qxd_format_version));
  append(out, QxdType::y(qxd_format_version));
  append(out, QxdType::b(header_length));
  append(out, QxdType::l(file_length));
  if (creation_time) append(out, *creation_time);
  // These hold the place of hashes that can only be computed once the rest of the header is
  // encoded; the caller fills them afterwards.
  auto hp = write_hash_placeholder('p');
  auto hb = write_hash_placeholder('b');
  out.insert(out.end(), hp.begin(), hp.end());
  out.insert(out.end(), hb.begin(), hb.end());
  // The 5 counts the label fields written just below, so adding or removing one means changing it.
  // Two carried entries and one added give 8.
  append(out, QxdType::n(carried.size() + added.size() + 5));
  append_field(out, "gen", {QxdType::u(labels.gen)});
  append_field(out, "start", {QxdType::u(labels.start)});
  // Links back to the previous generation by its header offset and the hash of that header.
  append_field(out, "prev",
               {QxdType::u(labels.prev),
                QxdType::bytes(Kind::hb, base::Bytes(labels.prev_hash.begin(), labels.prev_hash.end()))});
  append_field(out, "tool", {QxdType::a(std::string(labels.tool))});
  append_field(out, "action", {QxdType::a(std::string(labels.action))});
  for (const CarriedEntry& e : carried) append_entry(out, e);
  for (const CarriedEntry& e : added) append_entry(out, e);
  out.push_back('>');
  return out;
}

std::expected<GenerationHeader, ContainerError> read_generation_header(const ByteSource& source, std::uint64_t offset) {
  using R = std::expected<GenerationHeader, ContainerError>;
  auto header_fault = [](std::string text) { return R(std::unexpect, ContainerError::Header{std::move(text)}); };
  std::uint64_t size = source.size();
  if (auto ok = detail::check_header_offset(offset, size); !ok) return header_fault(std::move(ok.error()));
  // The offset check has to come first, since size - offset is unsigned and would wrap for an
  // offset past the end. Near the end of the source the window shrinks to what is left.
  std::uint64_t window_len = std::min(detail::header_window, size - offset);
  auto window = source.read_at(offset, window_len);
  if (!window) return R(std::unexpect, std::move(window.error()));
  auto declared = detail::probe_header_window(*window, offset, size);
  if (!declared) return header_fault(std::move(declared.error()));
  auto bytes = source.read_at(offset, *declared);
  if (!bytes) return R(std::unexpect, std::move(bytes.error()));
  GenerationHeader g;
  g.bytes = std::move(*bytes);
  // Parses the copy that g holds, so anything in the header that refers to bytes refers to storage
  // kept with it.
  auto header = QxdHeader::parse(g.bytes);
  if (!header) return header_fault(std::move(header.error()));
  g.header = std::move(*header);
  g.offset = offset;
  g.declared_length = *declared;
  // Taken from the length in the parsed header, while declared_length keeps the one the probe
  // found.
  g.end = offset + g.header.header_length;
  return g;
}

std::expected<GenerationHeader, ContainerError> read_generation_header(base::ByteView source, std::uint64_t offset) {
  return read_generation_header(ByteSource::memory(source), offset);
}

}  // namespace qxd
