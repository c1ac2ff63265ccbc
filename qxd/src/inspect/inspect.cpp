/*
 * Builds the coloured text report of a document: header values, size and hash checks, the table of
 * contents and then the section tree. The public entry point wraps one builder that checks the
 * magic, parses the header and rereads the recorded lengths before it writes anything, so an error
 * there returns no partial report. The append helpers share one output string and each adds its
 * piece at the end, which makes the call order the order of the report. A mismatched size or hash
 * is shown in the text and does not stop the report.
 */
#include "qxd/inspect/inspect.hpp"

#include <cstring>
#include <vector>

#include "base/format.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/inspect/hex_dump.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/section_readers.hpp"
#include "qxd/inspect/section_tree.hpp"
#include "qxd/inspect/spans.hpp"
#include "qxd/inspect/theme.hpp"
#include "qxd/inspect/value_text.hpp"

namespace qxd {
namespace {

using Report = std::expected<std::string, std::string>;

constexpr std::string_view kFormatName = "Quire Exchange Document";

// The recorded values the report checks, read again from the bytes.
struct Recorded {
  std::uint64_t header_size = 0;
  std::optional<std::uint64_t> file_length;
};

std::expected<Recorded, std::string> read_recorded(base::ByteView bytes) {
  // Skips the four magic bytes, which the caller has already checked. Each parse moves pos on, so
  // the order of kWhat must match the order in the file.
  std::size_t pos = 4;
  static constexpr const char* kWhat[] = {"version", "backward compat", "header length"};
  Recorded r;
  for (const char* what : kWhat) {
    auto v = QxdType::parse(bytes, pos);
    if (!v) return std::unexpected(base::format("Failed to parse {}: {}", what, v.error().display()));
    // This compares pointers, which works because what is copied from this same array. A length of
    // another kind leaves header_size at 0, which then shows as a mismatch against a non-zero
    // parsed length.
    if (what == kWhat[2] && v->kind() == Kind::b) r.header_size = v->get_if<Counted>()->value;
  }
  // The file length is optional, so its marker byte is peeked at before parsing. Without it
  // file_length stays empty and the report leaves that line out.
  if (pos < bytes.size() && bytes[pos] == 'l') {
    auto v = QxdType::parse(bytes, pos);
    if (!v) return std::unexpected(base::format("Failed to parse file length: {}", v.error().display()));
    if (v->kind() == Kind::l) r.file_length = v->get_if<Counted>()->value;
  }
  return r;
}


// "  " marker digit "⦉" payload "⦊", the payload white.
void append_header_piece(std::string& out, std::string_view marker, Rgb colour, char digit, std::uint64_t n) {
  out += "  ";
  append_styled_rgb(out, marker, colour);
  append_rgb_text(out, std::string_view(&digit, 1), palette::bracket());
  append_value_open(out);
  append_white(out, base::format("{}", n));
  append_value_close(out);
}

// A recorded size or length checked against the actual one.
void append_size_line(std::string& out, std::string_view marker, std::string_view label, std::uint64_t recorded,
                      std::uint64_t actual) {
  out += "  ";
  append_styled_rgb(out, marker, palette::marker());
  // Both the digit and the number in brackets come from the recorded value; the actual one is
  // printed only on a mismatch.
  const char digit = width_digit(recorded);
  append_rgb_text(out, std::string_view(&digit, 1), palette::bracket());
  append_value_open(out);
  const std::string number = base::format("{}", recorded);
  if (recorded == actual) {
    append_white(out, number);
  } else {
    append_styled_rgb(out, number, palette::fail());
  }
  append_value_close(out);
  out += ' ';
  append_rgb_text(out, label, palette::label());
  out += ' ';
  append_rgb_text(out, "Bytes", palette::label());
  out += ' ';
  if (recorded == actual) {
    append_rgb_text(out, "\u2713", palette::pass());
  } else {
    append_rgb_text(out, "\u2717 MISMATCH", palette::fail());
    out += ' ';
    append_styled_rgb(out, base::format("(actual: {})", actual), palette::label());
  }
  out += '\n';
}

// A header slot's bytes, whichever byte kind it holds.
base::Bytes slot_bytes(const ValueView& value) {
  // The value is decoded into a local and its payload is copied out, since the pointer taken below
  // does not outlive that local. A value without a byte payload gives an empty result.
  const QxdType v = value.to_value();
  const base::Bytes* bytes = v.bytes_payload();
  return bytes ? *bytes : base::Bytes();
}

void append_hash_line(std::string& out, const ValueView& value, std::string_view label) {
  const base::Bytes bytes = slot_bytes(value);
  const std::size_t n = bytes.size();
  out += "  ";
  append_styled_rgb(out, kind_info(value.kind()).marker, palette::hash());
  append_rgb_text(out, "3", palette::bracket());
  append_value_open(out);
  // The bracketed number is one less than the byte count, and the text after the label gives the
  // count itself: 32 bytes print 31 and then (32 Bytes).
  append_white(out, base::format("{}", n == 0 ? 0 : n - 1));
  append_value_close(out);
  out += ' ';
  append_rgb_text(out, label, palette::label());
  out += ' ';
  append_styled_rgb(out, base::format("({} Bytes)", n), palette::label());
  out += '\n';
  // Returns before any row is built, so a secret kind shows its length and none of its bytes.
  if (is_secret_kind(value.kind())) {
    out += "    ";
    append_dimmed(out, base::format("({} secret bytes not shown)", n));
    out += '\n';
    return;
  }
  for (const std::string& row : hex_rows(bytes)) {
    out += "    ";
    append_white(out, row);
    out += '\n';
  }
}

void append_verification(std::string& out, base::ByteView bytes, const ValueView& recorded) {
  const auto computed = compute_rolling_hash(bytes);
  // Nothing is printed when the hash cannot be computed, so an absent verification line does not
  // mean a pass.
  if (!computed) return;
  const base::Bytes stored = slot_bytes(recorded);
  // The sizes are compared first because memcmp reads the stored size from both buffers. A stored
  // hash of another length counts as FAIL.
  const bool pass = stored.size() == computed->size() && std::memcmp(stored.data(), computed->data(), stored.size()) == 0;
  out += "  ";
  append_rgb_text(out, "Verification:", palette::label());
  out += ' ';
  append_rgb_text(out, pass ? "PASS" : "FAIL", pass ? palette::pass() : palette::fail());
  out += '\n';
}

void append_creation_time(std::string& out, const ValueView& value) {
  const auto time = value.time();
  if (!time) return;
  // Indexed by the numeric value of the backing, so the entries must stay in the order of that
  // enum and grow with it.
  static constexpr std::string_view kDigits[] = {"5", "6", "7", "f5", "f6"};
  out += "  ";
  append_styled_rgb(out, "e", palette::time());
  append_styled_rgb(out, kDigits[static_cast<std::size_t>(time->backing())], palette::bracket());
  append_value_open(out);
  append_white(out, orven_time_text(*time));
  append_value_close(out);
  out += '\n';
}

void append_toc_entry(std::string& out, const TocEntry& e) {
  out += "  ";
  append_rgb_text(out, "(", palette::bracket());
  append_styled_rgb(out, "d", palette::name());
  append_rgb_text(out, "3", palette::bracket());
  append_value_open(out);
  append_white(out, base::format("{}", e.name.size()));
  append_value_close(out);
  append_bold_white(out, printable(e.name, false));
  out += '\n';
  // An entry with a size shows its offset, size and count. Its other values are shown only when
  // the size is 0, and an entry with neither shows just its name.
  if (e.size != 0) {
    const std::pair<std::string_view, std::uint64_t> numbers[] = {{"o", e.offset}, {"b", e.size}, {"n", e.count}};
    for (const auto& [marker, n] : numbers) {
      out += "  ";
      append_header_piece(out, marker, palette::marker(), width_digit(n), n);
      out += '\n';
    }
  } else if (!e.other_values.empty()) {
    out += "    ";
    append_rgb_text(out, ":", palette::bracket());
    bool first = true;
    for (const ValueView& v : e.other_values) {
      if (!first) append_rgb_text(out, ",", palette::bracket());
      first = false;
      append_inspected_value(out, v.to_value());
    }
    out += '\n';
  }
  out += "  ";
  append_rgb_text(out, ")", palette::bracket());
  out += '\n';
}

Report inspect_header_and_tree(base::ByteView bytes) {
  // Must come before the memcmp, which reads four bytes.
  if (bytes.size() <= 3) return std::unexpected(std::string("Data too short for Quire Exchange Document"));
  if (std::memcmp(bytes.data(), qxd_magic, 4) != 0) return std::unexpected(std::string("Invalid QXD magic number"));
  auto header = QxdHeader::parse(bytes);
  if (!header) return std::unexpected(std::move(header.error()));
  const std::vector<TocEntry> entries(header->toc.begin(), header->toc.end());
  // Reads the start of the file a second time because the size lines need the numbers as recorded,
  // to set them beside the parsed header length and the real byte count.
  const auto recorded = read_recorded(bytes);
  if (!recorded) return std::unexpected(recorded.error());

  std::string out;
  out += "R\u00C5\n< ";
  append_rgb_text(out, kFormatName, palette::frame());
  out += '\n';
  append_header_piece(out, "z", palette::marker(), '3', header->version);
  out += ' ';
  append_rgb_text(out, "version", palette::frame());
  out += '\n';
  append_header_piece(out, "y", palette::marker(), '3', header->backward_compat);
  out += ' ';
  append_rgb_text(out, "backward compat", palette::frame());
  out += '\n';
  if (header->creation_time) append_creation_time(out, *header->creation_time);
  append_size_line(out, "b", "Header size", recorded->header_size, header->header_length);
  if (recorded->file_length) append_size_line(out, "l", "File length", *recorded->file_length, bytes.size());
  append_hash_line(out, header->provenance_hash, "BLAKE3 provenance hash");
  if (header->signer_pubkey) append_hash_line(out, *header->signer_pubkey, "Ed25519 signer pubkey");
  if (header->signature) append_hash_line(out, *header->signature, "Ed25519 signature");
  if (header->rolling_hash) {
    append_hash_line(out, *header->rolling_hash, "BLAKE3 rolling hash");
    append_verification(out, bytes, *header->rolling_hash);
  }
  append_header_piece(out, "n", palette::marker(), '3', entries.size());
  out += ' ';
  append_rgb_text(out, "labels", palette::label());
  out += '\n';

  for (const TocEntry& e : entries) append_toc_entry(out, e);
  // The corner glyph joins the closing bracket to the tree, so it is drawn only when at least one
  // entry has a size and the tree will have a section.
  const bool sized = !sized_toc_entries(entries).empty();
  append_rgb_text(out, ">", palette::frame());
  if (sized) append_rgb_text(out, "\u256E", palette::frame());
  out += '\n';
  append_section_tree(out, bytes, entries);
  return out;
}

}  // namespace

// The line feed flag is false for errors, so a newline quoted from the document becomes \x0A and
// the message stays on one line.
std::expected<std::string, std::string> inspect_document(base::ByteView bytes) {
  Report report = inspect_header_and_tree(bytes);
  // A header reader's message may quote the document's bytes.
  if (!report) return std::unexpected(printable(report.error(), false));
  return report;
}

}  // namespace qxd
