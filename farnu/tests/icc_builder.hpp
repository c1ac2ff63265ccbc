/*
 * Assembles ICC profiles as big-endian bytes for the tests. The tag helpers each return a type
 * signature, four zero bytes and a body, and build_icc joins a list of such tags behind a 128-byte
 * header and a tag table. Input is written as given, so a test can shorten a tag's data or set
 * claims that disagree with the bytes.
 */
#pragma once
// ICC profiles laid out by hand for the cases a profile writer never makes: tags
// cut short, pointing past the profile, of unknown types.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace farnu::testing {

inline void icc_put32(base::Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 24));
  b.push_back(std::uint8_t(v >> 16));
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
inline void icc_put16(base::Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
inline void icc_put_text(base::Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Signed 16.16 fixed point, rounded half away from zero. The cast goes through int32 so that
// negatives keep their two's complement bits: -1.0 becomes -65536.5, truncates to -65536 and is
// stored as 0xFFFF0000.
inline std::uint32_t icc_s15(double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }

// A tag of type `type` (4 characters) with `body` after its 8-byte header.
inline base::Bytes icc_tag(const std::string& type, const base::Bytes& body) {
  base::Bytes b;
  icc_put_text(b, type);
  icc_put32(b, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline base::Bytes icc_xyz_tag(double x, double y, double z) {
  base::Bytes body;
  icc_put32(body, icc_s15(x));
  icc_put32(body, icc_s15(y));
  icc_put32(body, icc_s15(z));
  return icc_tag("XYZ ", body);
}
inline base::Bytes icc_curv_tag(const std::vector<std::uint16_t>& values) {
  base::Bytes body;
  // The count is in entries, not bytes.
  icc_put32(body, static_cast<std::uint32_t>(values.size()));
  for (auto v : values) icc_put16(body, v);
  return icc_tag("curv", body);
}
inline base::Bytes icc_para_tag(std::uint16_t function, const std::vector<double>& params) {
  base::Bytes body;
  icc_put16(body, function);
  // Two reserved bytes, which put the first parameter at byte 12 of the tag.
  icc_put16(body, 0);
  for (double p : params) icc_put32(body, icc_s15(p));
  return icc_tag("para", body);
}

struct IccTagEntry {
  std::string sig;
  base::Bytes data;
  // When set, the table entry says this offset and size instead of the data's own.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> claims;
};

inline base::Bytes build_icc(const std::vector<IccTagEntry>& tags, const std::string& space = "RGB ",
                             const std::string& pcs = "XYZ ") {
  base::Bytes header(128, 0);
  // Both signatures must have four characters: the copy takes the string's length, and the two
  // fields are adjacent.
  std::copy(space.begin(), space.end(), header.begin() + 16);
  std::copy(pcs.begin(), pcs.end(), header.begin() + 20);
  const std::string acsp = "acsp";
  std::copy(acsp.begin(), acsp.end(), header.begin() + 36);
  base::Bytes table;
  base::Bytes data;
  // Header, 4-byte count, then 12 bytes per entry: six tags put the data at 132 + 72 = 204.
  const std::uint32_t data_start = static_cast<std::uint32_t>(132 + 12 * tags.size());
  for (const auto& t : tags) {
    icc_put_text(table, t.sig);
    // Taken before this tag's bytes are appended. The padding after the previous tag keeps it a
    // multiple of four.
    const auto offset = static_cast<std::uint32_t>(data_start + data.size());
    // The padding is not counted, so a 19-byte tag is announced as 19 although 20 bytes are
    // written.
    const auto size = static_cast<std::uint32_t>(t.data.size());
    icc_put32(table, t.claims ? t.claims->first : offset);
    icc_put32(table, t.claims ? t.claims->second : size);
    data.insert(data.end(), t.data.begin(), t.data.end());
    while (data.size() % 4) data.push_back(0);
  }
  base::Bytes out = header;
  icc_put32(out, static_cast<std::uint32_t>(tags.size()));
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), data.begin(), data.end());
  // The header's size field can only be filled once everything is joined; claims do not change it.
  const auto total = static_cast<std::uint32_t>(out.size());
  out[0] = std::uint8_t(total >> 24);
  out[1] = std::uint8_t(total >> 16);
  out[2] = std::uint8_t(total >> 8);
  out[3] = std::uint8_t(total);
  return out;
}

// The six tags of a matrix/TRC profile with D50 white and the given curves.
inline std::vector<IccTagEntry> matrix_trc_tags(const base::Bytes& r_trc, const base::Bytes& g_trc,
                                                const base::Bytes& b_trc) {
  return {
      {"rXYZ", icc_xyz_tag(0.4361, 0.2225, 0.0139), {}}, {"gXYZ", icc_xyz_tag(0.3851, 0.7169, 0.0971), {}},
      {"bXYZ", icc_xyz_tag(0.1431, 0.0606, 0.7141), {}}, {"rTRC", r_trc, {}},
      {"gTRC", g_trc, {}},                               {"bTRC", b_trc, {}},
  };
}

}  // namespace farnu::testing
