/*
 * Draws the sections of a document as a tree, with a branch for each table entry that has a size
 * and a smaller branch for each of its fields. For a section it writes the opening line, reads the
 * body with one of two readers, and then shows fields, an error or a byte preview before the
 * closing bracket. The prefix strings are worked out once per section and passed down, so lines of
 * nested values keep the tree's vertical strokes. A section that cannot be read is reported in
 * place and the next one is still drawn.
 */
#include "qxd/inspect/section_tree.hpp"

#include "base/format.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/section_readers.hpp"
#include "qxd/inspect/spans.hpp"
#include "qxd/inspect/value_text.hpp"

namespace qxd {
namespace {

constexpr std::size_t kPreviewBytes = 32;

// The glyph prefixes of one section or field: `last` for the last of its list.
std::string glyph_after_space(std::string_view glyph, std::string_view after) {
  std::string out = " ";
  append_styled_rgb(out, glyph, palette::frame());
  out += after;
  return out;
}

struct SectionPrefixes {
  std::string branch, content, closing;
  explicit SectionPrefixes(bool last)
      : branch(glyph_after_space(last ? "\u2570" : "\u251C", "")),
        content(last ? std::string("  ") : glyph_after_space("\u2502", " ")),
        closing(last ? std::string("   ") : glyph_after_space("\u2502", " ")) {}
};

std::string field_continuation(bool last) {
  if (last) return "    ";
  std::string out;
  append_styled_rgb(out, "\u2502", palette::frame());
  out += "   ";
  return out;
}

void frame_text(std::string& out, std::string_view text) { append_rgb_text(out, text, palette::frame()); }

// Whether [offset, offset + size) lies in the document and is not empty.
bool range_inside(const TocEntry& e, std::size_t length) {
  // The second test rules out a wrapped sum before the third uses it: an offset of UINT64_MAX - 1
  // with size 4 would otherwise come out as 2 and seem to fit.
  return e.size != 0 && e.offset <= UINT64_MAX - e.size && e.offset + e.size <= length;
}

void append_preview(std::string& out, const std::string& content, base::ByteView bytes) {
  out += content;
  out += "  ";
  std::string hex;
  for (const std::string& b : hex_byte_texts(bytes, kPreviewBytes)) {
    if (!hex.empty()) hex += ' ';
    hex += b;
  }
  append_styled_rgb(out, hex, palette::label());
  // The dots mean that more bytes exist than are shown: 32 bytes print in full, 33 print 32 and
  // the dots.
  if (bytes.size() > kPreviewBytes) out += "...";
  out += '\n';
}

void append_opening(std::string& out, const SectionPrefixes& p, const TocEntry& e) {
  out += p.branch;
  frame_text(out, "[");
  // Only a section at or above the size threshold carries its name, count and size on the opening
  // line; a smaller one shows just the bracket.
  if (e.size >= kLargeSectionBytes) {
    append_bold_white(out, printable(e.name, false));
    out += ' ';
    append_rgb_text(out, "n", palette::dim_marker());
    append_rgb_text(out, "\u2989", palette::dim_bracket());
    append_styled_rgb(out, base::format("{}", e.count), palette::dim_number());
    append_rgb_text(out, "\u298A", palette::dim_bracket());
    out += plain_space();
    append_rgb_text(out, "b", palette::dim_marker());
    append_rgb_text(out, "\u2989", palette::dim_bracket());
    out += 'b';
    append_styled_rgb(out, base::format("{}", e.size), palette::dim_number());
    append_rgb_text(out, "\u298A", palette::dim_bracket());
  }
  out += '\n';
}

// The value texts of a field of several values, opcodes starting lines of their own.
class ValueGroups {
 public:
  explicit ValueGroups(std::string& out) : out_(out) {}

  // An opcode flushes what is buffered and starts a new line, and the first value after it starts
  // another. The values op, 5, 6, op give three lines: the opcode, the texts of 5 and 6 joined,
  // and the second opcode, which stays buffered until finish() or a later opcode.
  void add(const QxdType& v, const std::string& text) {
    const bool opcode = v.kind() == Kind::op;
    if (opcode) {
      emit(false);
    } else if (after_opcode_ && !buffer_.empty()) {
      buffer_ += '\n';
    }
    buffer_ += text;
    after_opcode_ = opcode;
  }

  void finish() {
    // The closing bracket goes on the last buffered line; if nothing is buffered it gets a line of
    // its own. Call this once, after the last add(), or the buffered text is lost.
    if (!emit(true)) {
      out_ += "      ";
      frame_text(out_, ")");
      out_ += '\n';
    }
  }

 private:
  // Writes the buffer's lines and empties it; whether it had any.
  bool emit(bool closing) {
    const std::vector<std::string_view> lines = split_lines(buffer_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      // Drops a carriage return only where a line feed followed it. A last line that ends in a
      // bare carriage return keeps it.
      if (!line.empty() && line.back() == '\r' && (i + 1 < lines.size() || buffer_.ends_with('\n'))) {
        line.remove_suffix(1);
      }
      out_ += "      ";
      out_ += line;
      if (closing && i + 1 == lines.size()) frame_text(out_, ")");
      out_ += '\n';
    }
    // The lines are views into the buffer, so it can be cleared only after they are written.
    buffer_.clear();
    return !lines.empty();
  }

  std::string& out_;
  std::string buffer_;
  bool after_opcode_ = false;
};

void append_field(std::string& out, const std::string& content, const QxdField& field, bool last) {
  out += content;
  out += last ? last_field_branch() : field_branch();
  frame_text(out, "(");
  append_identifier(out, field.name);
  if (field.values.size() == 1) {
    out += ' ';
    frame_text(out, ":");
    out += ' ';
    // Marks where the value's text begins, so the search for line feeds does not hit those of
    // lines already in out.
    const std::size_t start = out.size();
    append_inspected_value(out, field.values.front());
    if (out.find('\n', start) != std::string::npos) {
      // The value's further lines sit under the tree.
      const std::string text = out.substr(start);
      // Cuts the value's text back off and appends it again piece by piece, with the tree prefix
      // after each line feed.
      out.resize(start);
      const std::string continuation = "\n" + content + field_continuation(last) + "    ";
      std::size_t at = 0;
      for (std::size_t cut; (cut = text.find('\n', at)) != std::string::npos; at = cut + 1) {
        out.append(text, at, cut - at);
        out += continuation;
      }
      out.append(text, at);
    }
    frame_text(out, ")");
    out += '\n';
    return;
  }
  out += ":\n";
  if (field.values.empty()) return;
  ValueGroups groups(out);
  for (const QxdType& v : field.values) groups.add(v, inspect_value(v));
  groups.finish();
}

void append_section(std::string& out, base::ByteView bytes, const TocEntry& e, bool last) {
  const SectionPrefixes p(last);
  append_opening(out, p, e);
  // A count of 0 means there is no number to read by, so the reader runs to the closing bracket
  // instead.
  const SectionRead read = e.count != 0 ? read_section_counted(bytes, e) : read_section_to_close(bytes, e.offset);
  // The previews take subspans by the entry's offset and size, which is valid only when the range
  // lies in the document.
  const bool inside = range_inside(e, bytes.size());
  if (!read) {
    out += p.content;
    out += "  <parse error: ";
    append_printable(out, read.error(), false);
    out += ">\n";
    if (inside) append_preview(out, p.content, bytes.subspan(e.offset, e.size));
  } else if (!read->empty()) {
    for (std::size_t i = 0; i < read->size(); ++i) append_field(out, p.content, (*read)[i], i + 1 == read->size());
  } else if (inside && bytes[e.offset] == '[') {
    // No fields: what follows the body's name is shown as bytes.
    const std::size_t end = e.offset + e.size;
    std::size_t pos = e.offset + 1;
    // After the parse pos stands behind the name. With offset 100, size 40 and a name ending at
    // 110, the preview covers the 30 bytes from 110 up to 140. A name value that runs to or past
    // the end gives an empty preview, and a bracket straight after the name gives none.
    if (QxdType::parse(bytes, pos) && (pos >= end || bytes[pos] != ']')) {
      append_preview(out, p.content, pos < end ? bytes.subspan(pos, end - pos) : base::ByteView());
    }
  }
  out += p.closing;
  frame_text(out, "]");
  out += '\n';
}

}  // namespace

void append_section_tree(std::string& out, base::ByteView bytes, const std::vector<TocEntry>& entries) {
  // Entries without a size are filtered out first, so the last-branch glyph falls on the last
  // section drawn and not on the last table entry.
  const std::vector<const TocEntry*> sections = sized_toc_entries(entries);
  for (std::size_t i = 0; i < sections.size(); ++i) append_section(out, bytes, *sections[i], i + 1 == sections.size());
}

}  // namespace qxd
