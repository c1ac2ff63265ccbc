/*
 * Converts spool records to and from their plaintext bytes, and makes the nonce each is sealed
 * under. The layout is flags, an eight-byte stamp, the optional serial and gain groups, then the
 * payload; the flags tell the parser which groups are present.
 */
#include "qorvat/wave/spool_record.hpp"

#include "little_endian.hpp"

namespace qorvat::wave {

std::optional<SpoolRecord> parse_spool_record(base::ByteView plain) {
  if (plain.size() < 9) return std::nullopt;
  SpoolRecord r;
  r.flags = plain[0];
  // The full fixed length is checked once, at most 9 + 5 + 3 = 17 bytes, so the reads below need
  // no checks of their own.
  const std::size_t fixed = 9 + (r.has_serial() ? 5 : 0) + (r.has_gain() ? 3 : 0);
  if (plain.size() < fixed) return std::nullopt;
  r.stamp = le::get64(plain.data() + 1);
  std::size_t at = 9;
  if (r.has_serial()) {
    r.serial = static_cast<std::uint32_t>(le::get32(plain.data() + at));
    r.position = plain[at + 4];
    at += 5;
  }
  if (r.has_gain()) {
    r.gain_q8 = static_cast<std::uint16_t>(le::get16(plain.data() + at));
    r.holes = plain[at + 2];
    at += 3;
  }
  // No payload length is stored: whatever follows the fixed part is payload, possibly empty.
  r.payload.assign(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.end());
  return r;
}

base::Bytes encode_spool_record(const SpoolRecord& record) {
  base::Bytes out;
  out.reserve(17 + record.payload.size());
  out.push_back(record.flags);
  le::put64(out, record.stamp);
  if (record.has_serial()) {
    le::put32(out, record.serial);
    out.push_back(record.position);
  }
  if (record.has_gain()) {
    le::put16(out, record.gain_q8);
    out.push_back(record.holes);
  }
  out.insert(out.end(), record.payload.begin(), record.payload.end());
  return out;
}

std::array<std::uint8_t, 24> spool_nonce(std::uint64_t index) {
  std::array<std::uint8_t, 24> nonce{};
  // The index is little-endian in the first eight bytes and the rest stay zero, so 258 gives 2, 1,
  // 0 and so on.
  for (int i = 0; i < 8; ++i) nonce[i] = static_cast<std::uint8_t>(index >> (8 * i));
  return nonce;
}

}  // namespace qorvat::wave
