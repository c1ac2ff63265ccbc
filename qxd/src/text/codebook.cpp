// Text codebook tables and the `x` coder.
//
// Encoding uses one flat table indexed by code point. Decoding looks up the next
// 12 bits in a 4096-slot table; codes longer than 12 bits go through a second
// 4096-slot table chosen by those 12 bits. Bits past the end read as zero, and
// a code longer than the bits that are left means the stream ended inside it.

#include "qxd/text_codebook.hpp"

#include <cstring>
#include <utf8proc.h>
#include <vector>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/ewe.hpp"

namespace qxd {

namespace codebook_data {
// Defined in the source codebook_gen writes at build time.
extern const unsigned char kCodebook[];
extern const std::size_t kCodebookSize;
}  // namespace codebook_data

namespace {

constexpr std::size_t entry_count = 1'112'064;
constexpr std::size_t header_size = 12;
constexpr std::uint32_t code_points = 0x110000;

[[noreturn]] void damaged() { base::fatal("huffman_codes.bin missing or codebook lookup table corrupted"); }

// Per code point: code bits | length << 24 (0 = no entry).
std::vector<std::uint32_t> build_code_table() {
  {
    base::ByteView file = codebook_bytes();
    if (file.size() != header_size + 8 * entry_count || std::memcmp(file.data(), "HUFF", 4) != 0) damaged();
    std::vector<std::uint32_t> t(code_points, 0);
    const std::uint8_t* p = file.data() + header_size;
    for (std::size_t i = 0; i < entry_count; ++i, p += 8) {
      std::uint32_t cp = base::load_u32_le(p);
      std::uint32_t w = base::load_u32_le(p + 4);
      if (cp >= code_points || (cp >= 0xD800 && cp <= 0xDFFF)) damaged();
      t[cp] = (w & 0xFFFFFF) | (((w >> 24) & 0x1F) << 24);
    }
    return t;
  }
}

const std::vector<std::uint32_t>& code_table() {
  static const std::vector<std::uint32_t> table = build_code_table();
  return table;
}

// Decoder slots: scalar | length << 24; a slot with bit 31 set points to a
// second-level table (index in the low bits).
constexpr std::uint32_t indirect = 0x80000000u;

struct Decoder {
  std::vector<std::uint32_t> first = std::vector<std::uint32_t>(4096, 0);
  std::vector<std::uint32_t> second;  // 4096 slots per long-code prefix
};

Decoder build_decoder(const std::vector<std::uint32_t>& codes) {
  Decoder dec;
  // First the 12-bit prefixes of the long codes, each given its second-level table.
  std::uint32_t tables = 0;
  for (std::uint32_t cp = 0; cp < code_points; ++cp) {
    std::uint32_t e = codes[cp];
    std::uint32_t len = e >> 24;
    if (len <= 12) continue;
    std::uint32_t& slot = dec.first[(e & 0xFFFFFF) >> (len - 12)];
    if (slot == 0) slot = indirect | tables++;
  }
  dec.second.assign(static_cast<std::size_t>(tables) * 4096, 0);
  for (std::uint32_t cp = 0; cp < code_points; ++cp) {
    std::uint32_t e = codes[cp];
    std::uint32_t len = e >> 24;
    if (len == 0) continue;
    std::uint32_t bits = e & 0xFFFFFF;
    std::uint32_t* table = dec.first.data();
    std::uint32_t width = len;
    if (len > 12) {
      std::uint32_t slot = dec.first[bits >> (len - 12)];
      table = dec.second.data() + static_cast<std::size_t>(slot & ~indirect) * 4096;
      width = len - 12;
      bits &= (1u << width) - 1;
    }
    std::uint32_t start = bits << (12 - width);
    for (std::uint32_t k = 0; k < (1u << (12 - width)); ++k) {
      // A short code over a long code's prefix means the code is not prefix-free.
      if (table[start + k] & indirect) damaged();
      table[start + k] = cp | (len << 24);
    }
  }
  return dec;
}

const Decoder& decoder() {
  static const Decoder d = build_decoder(code_table());
  return d;
}

bool is_ascii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) & 0x80) return false;
  }
  return true;
}

// Valid UTF-8 of `s`, each invalid sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      append_utf8(out, 0xFFFD);
      ++i;
    } else {
      out.append(s.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    }
  }
  return out;
}

// Appends the codes of a (valid UTF-8, normalised) text; returns the character count.
std::uint64_t append_codes(base::Bytes& out, std::string_view text, bool ascii) {
  const std::uint32_t* table = code_table().data();
  std::size_t pos = out.size();
  // At most 24 bits per character, plus slack for the 4-byte flushes.
  out.resize(pos + 3 * text.size() + 8);
  std::uint8_t* w = out.data() + pos;
  std::uint64_t acc = 0;
  unsigned nbits = 0;
  std::uint64_t count = 0;
  auto put = [&](std::uint32_t e) {
    unsigned len = e >> 24;
    if (len == 0) damaged();
    acc = (acc << len) | (e & 0xFFFFFF);
    nbits += len;
    if (nbits >= 32) {
      nbits -= 32;
      std::uint32_t be = __builtin_bswap32(static_cast<std::uint32_t>(acc >> nbits));
      std::memcpy(w, &be, 4);
      w += 4;
    }
  };
  if (ascii) {
    for (char c : text) put(table[static_cast<unsigned char>(c)]);
    count = text.size();
  } else {
    std::size_t i = 0;
    while (i < text.size()) {
      utf8proc_int32_t cp = 0;
      auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
      if (n <= 0) damaged();  // the text was made valid before
      i += static_cast<std::size_t>(n);
      put(table[static_cast<std::uint32_t>(cp)]);
      ++count;
    }
  }
  while (nbits >= 8) {
    nbits -= 8;
    *w++ = static_cast<std::uint8_t>(acc >> nbits);
  }
  if (nbits > 0) *w++ = static_cast<std::uint8_t>(acc << (8 - nbits));
  out.resize(static_cast<std::size_t>(w - out.data()));
  return count;
}

std::uint64_t count_chars(std::string_view s) {
  std::uint64_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::size_t detail::build_text_tables() {
  auto codes = build_code_table();
  auto dec = build_decoder(codes);
  return codes.size() + dec.second.size();
}

base::ByteView codebook_bytes() { return {codebook_data::kCodebook, codebook_data::kCodebookSize}; }

TextCode text_code(char32_t c) {
  if (c >= code_points) return {};
  std::uint32_t e = code_table()[c];
  return {e & 0xFFFFFF, static_cast<std::uint8_t>(e >> 24)};
}

namespace {

// NFC of a text with non-ASCII parts (invalid UTF-8 becomes U+FFFD), normalising only around them:
// an ASCII character never composes with what precedes it and stops reordering,
// so each run of non-ASCII characters is normalised together with the one ASCII
// character before it (which may be its starter), and ASCII between runs is copied.
std::string nfc_of(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t copied = 0;  // s[0, copied) is in `out`
  std::size_t i = 0;
  while (i < s.size()) {
    if (!(static_cast<unsigned char>(s[i]) & 0x80)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0x80)) ++j;
    std::size_t start = i > copied ? i - 1 : i;
    out.append(s.substr(copied, start - copied));
    auto map = [](std::string_view part, utf8proc_uint8_t** dst) {
      return utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(part.data()),
                          static_cast<utf8proc_ssize_t>(part.size()), dst,
                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    };
    utf8proc_uint8_t* dst = nullptr;
    auto n = map(s.substr(start, j - start), &dst);
    if (n < 0) {
      // Invalid UTF-8: each bad sequence becomes U+FFFD, then normalise.
      std::string valid = sanitize_utf8(s.substr(start, j - start));
      n = map(valid, &dst);
      if (n < 0) base::fatal("utf8proc refused a valid text");
    }
    out.append(reinterpret_cast<const char*>(dst), static_cast<std::size_t>(n));
    std::free(dst);
    copied = i = j;
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace

std::string normalize_nfc(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  return nfc_of(text);
}

std::pair<base::Bytes, std::uint64_t> encode_text_value(std::string_view text) {
  base::Bytes out;
  std::uint64_t count = 0;
  if (is_ascii(text)) {
    count = append_codes(out, text, true);
  } else {
    std::string nfc = normalize_nfc(text);
    count = append_codes(out, nfc, false);
  }
  return {std::move(out), count};
}

void append_text_value(base::Bytes& out, std::string_view text) {
  if (is_ascii(text)) {
    append_ewe(out, text.size());
    append_codes(out, text, true);
    return;
  }
  std::string nfc = normalize_nfc(text);
  append_ewe(out, count_chars(nfc));
  append_codes(out, nfc, false);
}

std::expected<DecodedText, QxdError> decode_text_value(base::ByteView input, std::uint64_t count) {
  const Decoder& dec = decoder();
  const std::uint64_t total = 8 * static_cast<std::uint64_t>(input.size());
  const std::uint8_t* data = input.data();
  const std::size_t size = input.size();
  DecodedText out;
  // Every code has at least 3 bits: the input bounds what can be decoded.
  out.text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, total / 3)));
  std::uint64_t p = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (p >= total) return std::unexpected(QxdError::invalid("Huffman decode: Unexpected end of data"));
    // The 24 bits at p, zero past the end.
    std::size_t byte = static_cast<std::size_t>(p >> 3);
    std::uint32_t word;
    if (byte + 4 <= size) {
      std::memcpy(&word, data + byte, 4);
      word = __builtin_bswap32(word);
    } else {
      word = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        word = (word << 8) | (byte + k < size ? data[byte + k] : 0u);
      }
    }
    std::uint32_t peek = (word << (p & 7)) >> 8;  // 24 bits
    std::uint32_t e = dec.first[peek >> 12];
    if (e & indirect) e = dec.second[static_cast<std::size_t>(e & ~indirect) * 4096 + (peek & 0xFFF)];
    std::uint32_t len = e >> 24;
    if (len == 0) return std::unexpected(QxdError::invalid("Huffman decode: Invalid Huffman code"));
    if (p + len > total) {
      return std::unexpected(QxdError::invalid("Huffman decode: Premature end of Huffman bitstream"));
    }
    std::uint32_t cp = e & 0x1FFFFF;
    if (cp < 0x80) out.text.push_back(static_cast<char>(cp));
    else append_utf8(out.text, cp);
    p += len;
  }
  out.bytes_used = static_cast<std::size_t>((p + 7) / 8);
  return out;
}

}  // namespace qxd
