/*
 * Checks the dotted names of sections and fields and turns both into bytes. Names are checked when
 * a section is constructed or a field is added through it, and the encoders then write the stored
 * names without checking them again. A field is written through FieldWriter, which places the
 * separators, and a section is its fields in brackets, with or without a leading name, field count
 * and byte size. The size hints estimate the encoded length, and the last functions lay down an
 * empty hash slot.
 */
#include "qxd/section.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/utf8.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/encode.hpp"
#include "qxd/ewe.hpp"

namespace qxd {

namespace {

bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// The rules below for plain ASCII names, without building any message.
bool is_plain_valid_name(std::string_view name) {
  // The trailing underscore is refused for the whole name only: "a_.b" passes, while "a._b" fails
  // because a segment must open with a letter.
  if (name.empty() || name.back() == '.' || name.back() == '_') return false;
  bool segment_start = true;
  char previous = 0;
  for (char c : name) {
    if (c == '.') {
      if (segment_start) return false;  // a leading dot or ".."
      segment_start = true;
    } else if (segment_start) {
      if (!(c >= 'a' && c <= 'z')) return false;
      segment_start = false;
    } else if (!is_name_char(c) || (c == '_' && previous == '_')) {
      return false;
    }
    previous = c;
  }
  return true;
}

}  // namespace

// Names that pass the quick check return without any message being built. For the others the rules
// run one at a time, so the error names the first one broken: ".a__b" is reported for its dot, not
// its underscores.
std::expected<void, std::string> validate_qxd_name(std::string_view name) {
  if (is_plain_valid_name(name)) return {};
  // Has to precede the front() and back() calls below, which need a non-empty view.
  if (name.empty()) return std::unexpected(std::string("Name cannot be empty"));
  // The name is shown with its control bytes escaped: it may come from a peer.
  const std::string n = base::escape_controls(name);
  if (name.front() == '.' || name.back() == '.') {
    return std::unexpected(base::format("Invalid name '{}' - cannot start or end with dot", n));
  }
  if (name.front() == '_' || name.back() == '_') {
    return std::unexpected(base::format("Invalid name '{}' - cannot start or end with underscore", n));
  }
  if (name.find("..") != std::string_view::npos) {
    return std::unexpected(base::format("Invalid name '{}' - cannot contain consecutive dots", n));
  }
  if (name.find("__") != std::string_view::npos) {
    return std::unexpected(base::format("Invalid name '{}' - cannot contain consecutive underscores", n));
  }
  std::size_t start = 0;
  // The last segment ends at name.size(), which moves start one past it and stops the loop: "ab.c"
  // is cut into 0 to 2 and 3 to 4, then start is 5.
  while (start <= name.size()) {
    std::size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    // Segments are never empty here: the dot rules above exclude it.
    for (std::size_t i = 0; i < seg.size();) {
      std::size_t at = i;
      char32_t c = static_cast<unsigned char>(seg[i]);
      if (c >= 0x80) {
        // Decode one UTF-8 character for the message.
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        c &= len == 4 ? 0x07 : len == 3 ? 0x0F : len == 2 ? 0x1F : 0x7F;
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < seg.size(); ++k) {
          c = (c << 6) | (static_cast<unsigned char>(seg[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        i += static_cast<std::size_t>(len);
      } else {
        ++i;
      }
      std::string found;
      append_utf8(found, c);
      if (at == 0 && !(c >= 'a' && c <= 'z')) {
        return std::unexpected(base::format(
            "Invalid name '{}' - segment '{}' must start with lowercase letter (found '{}')", n,
            base::escape_controls(seg), base::escape_controls(found)));
      }
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
        return std::unexpected(base::format(
            "Invalid name '{}' - use lowercase letters, digits, and underscores only (found '{}')", n,
            base::escape_controls(found)));
      }
    }
    start = end + 1;
  }
  return {};
}

namespace {

// A bad name goes to base::fatal instead of back to the caller, so names from outside should pass
// validate_qxd_name first.
void require_field_name(std::string_view name) {
  auto ok = validate_qxd_name(name);
  if (!ok) base::fatal(base::format("Invalid field name: {}", ok.error()));
}

void append_name(base::Bytes& out, std::string_view name) {
  out.push_back('d');
  append_ewe(out, name.size());
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

FieldWriter::FieldWriter(base::Bytes& out, std::string_view name) : out_(out) {
  out_.push_back('(');
  append_name(out_, name);
}

// Puts ':' before the first value and ',' before later ones, so the caller must append exactly one
// value to the returned buffer per call. A field without values is closed with no colon at all.
base::Bytes& FieldWriter::next_value() {
  out_.push_back(first_ ? ':' : ',');
  first_ = false;
  return out_;
}

void FieldWriter::close() { out_.push_back(')'); }

void QxdField::encode_into(base::Bytes& out) const {
  FieldWriter w(out, name);
  for (const QxdType& v : values) v.encode_into(w.next_value());
  w.close();
}

base::Bytes QxdField::encode() const {
  base::Bytes out;
  encode_into(out);
  return out;
}

// The check reads the member, since the parameter has already been moved from.
QxdSection::QxdSection(std::string section_name) : name(std::move(section_name)) {
  auto ok = validate_qxd_name(name);
  if (!ok) base::fatal(base::format("Invalid section name: {}", ok.error()));
}

// A repeated name adds another field; values are not merged into the earlier one.
QxdSection& QxdSection::add_value(std::string_view field_name, QxdType value) {
  require_field_name(field_name);
  QxdField& f = fields.emplace_back(QxdField{std::string(field_name), {}});
  f.values.reserve(1);
  f.values.push_back(std::move(value));
  return *this;
}

QxdSection& QxdSection::add_field(std::string_view field_name, std::vector<QxdType> values) {
  require_field_name(field_name);
  fields.push_back(QxdField{std::string(field_name), std::move(values)});
  return *this;
}

// Writes the bracketed fields alone, without the name, count and size that encode_section_bytes
// puts in front.
void QxdSection::encode_body_into(base::Bytes& out) const {
  out.push_back('[');
  for (const auto& f : fields) f.encode_into(out);
  out.push_back(']');
}

// Writes one more field after the stored ones, straight from data, and leaves the section
// unchanged. Its bytes must follow the layout FieldWriter gives a field with a single value.
void QxdSection::encode_body_into(base::Bytes& out, std::string_view last_field, std::uint8_t bit_depth,
                                  const Shape64& shape, base::ByteView data) const {
  require_field_name(last_field);
  out.push_back('[');
  for (const auto& f : fields) f.encode_into(out);
  out.push_back('(');
  append_name(out, last_field);
  out.push_back(':');
  append_bit_packed(out, bit_depth, shape, data);
  out.push_back(')');
  out.push_back(']');
}

base::Bytes encode_section_bytes(const QxdSection& section) {
  base::Bytes head;
  append_name(head, section.name);
  head.push_back('n');
  append_ewe(head, section.fields.size());
  base::Bytes body;
  for (const auto& f : section.fields) f.encode_into(body);
  // The b value counts the whole body including itself: settle its width.
  std::uint64_t rest = 2 + head.size() + body.size();
  // Here w is the letter 'b' plus the digits of the size, and those digits depend on w itself. The
  // loop repeats until adding w no longer changes the width: if rest is 100 and w settles at 3,
  // the value written is 103, the length of the finished section.
  std::size_t w = 1 + ewe_size(rest);
  for (;;) {
    std::size_t w2 = 1 + ewe_size(rest + w);
    if (w2 == w) break;
    w = w2;
  }
  base::Bytes out;
  out.reserve(rest + w);
  out.push_back('[');
  out.insert(out.end(), head.begin(), head.end());
  out.push_back('b');
  append_ewe(out, rest + w);
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(']');
  return out;
}

// An estimate from the payload size plus a fixed allowance, not an exact length or an upper bound.
std::size_t encoded_size_hint(const QxdType& v) {
  if (const auto* bytes = v.bytes_payload()) return bytes->size() + 16;
  if (const auto* text = v.text_payload()) return text->size() + 16;
  if (const auto* packed = v.get_if<BitPackedTensor>()) return packed->data.size() + 64;
  if (const auto* wrapped = v.get_if<Wrapped>()) return wrapped->bytes.size() + 16;
  return 32;
}

// A two-byte name with one 10-byte bytes value gives 2 + 8 + 26 + 1 = 37.
std::size_t encoded_size_hint(const QxdField& f) {
  std::size_t n = f.name.size() + 8;
  for (const auto& v : f.values) n += encoded_size_hint(v) + 1;
  return n;
}

// Counts the two brackets and the fields but not the section name.
std::size_t encoded_size_hint(const QxdSection& s) {
  std::size_t n = 2;
  for (const auto& f : s.fields) n += encoded_size_hint(f);
  return n;
}

// Adds 36 bytes: four of prefix, then 32 zeros starting at at + 4, where a digest can later be
// copied in without moving anything.
void append_hash_placeholder(base::Bytes& out, std::uint8_t kind_letter) {
  const std::size_t at = out.size();
  out.resize(at + 36, 0);
  out[at] = 'h';
  out[at + 1] = kind_letter;
  out[at + 2] = '3';
  out[at + 3] = 0x1F;
}

base::Bytes write_hash_placeholder(std::uint8_t kind_letter) {
  base::Bytes out;
  append_hash_placeholder(out, kind_letter);
  return out;
}

}  // namespace qxd
