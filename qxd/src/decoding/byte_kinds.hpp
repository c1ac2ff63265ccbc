#pragma once
// The families of byte-array kinds as the value reader knows them: the letters
// after a family's marker and the kind each names, with the reader's words for a
// value that ends early or names no kind. Shared by the value reader and the
// in-place value reader, so both read the same kinds.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "qxd/kinds.hpp"

namespace qxd::detail {

inline constexpr std::uint8_t no_kind = 0xFF;

struct Family {
  const char* first;
  const char* second;
  const char* unknown;
  // letter -> kind, no_kind when unknown
  std::array<std::uint8_t, 128> kinds;
};

inline Family make_family(const char* first, const char* second, const char* unknown,
                          std::initializer_list<std::pair<char, Kind>> letters) {
  Family f{first, second, unknown, {}};
  f.kinds.fill(no_kind);
  for (auto [c, k] : letters) f.kinds[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(k);
  return f;
}

inline const Family hash_family = make_family(
    "Not enough data for hash algorithm", "Not enough data for hash", "Unknown hash algorithm: ",
    {{'p', Kind::hp}, {'b', Kind::hb}, {'s', Kind::hs}, {'m', Kind::hm}, {'g', Kind::hg},
     {'P', Kind::hP}, {'R', Kind::hR}, {'I', Kind::hI}, {'V', Kind::hV}});
inline const Family signature_family = make_family(
    "Not enough data for signature algorithm", "Not enough data for signature", "Unknown signature algorithm: ",
    {{'e', Kind::ge}, {'m', Kind::gm}, {'p', Kind::gp}, {'d', Kind::gd}, {'s', Kind::gs},
     {'f', Kind::gf}, {'H', Kind::gH}, {'r', Kind::gr}});
inline const Family mac_family = make_family(
    "Not enough data for MAC algorithm", "Not enough data for MAC tag", "Unknown MAC algorithm: ",
    {{'h', Kind::mh}, {'p', Kind::mp}, {'b', Kind::mb}, {'c', Kind::mc}});
inline const Family key_family = make_family(
    "Not enough data for key algorithm", "Not enough data for key", "Unknown key algorithm: ",
    {{'e', Kind::ke}, {'x', Kind::kx}, {'p', Kind::kp}, {'k', Kind::kk}, {'c', Kind::kc}, {'a', Kind::ka},
     {'m', Kind::km}, {'f', Kind::kf}, {'l', Kind::kl}, {'n', Kind::kn}, {'h', Kind::kh}, {'d', Kind::kd},
     {'b', Kind::kb}});
inline const Family verification_family = make_family(
    "Not enough data for verification key algorithm", "Not enough data for verification key",
    "Unknown verification key algorithm: ", {{'f', Kind::kvf}, {'s', Kind::kvs}});
inline const Family secret_family = make_family(
    "Not enough data for shared secret algorithm", "Not enough data for shared secret",
    "Unknown shared secret algorithm: ",
    {{'x', Kind::ksx}, {'p', Kind::ksp}, {'k', Kind::ksk}, {'f', Kind::ksf}, {'n', Kind::ksn},
     {'l', Kind::ksl}, {'h', Kind::ksh}, {'m', Kind::ksm}});

}  // namespace qxd::detail
