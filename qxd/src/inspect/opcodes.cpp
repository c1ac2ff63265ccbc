/*
 * Maps a two-byte opcode to its readable name through constant tables. The first byte picks a row
 * by its distance from 'a', and a linear scan of that row matches the second byte. The tables are
 * built at compile time, so a lookup allocates nothing and the returned views stay valid for the
 * life of the program.
 */
#include "qxd/inspect/opcodes.hpp"

#include <array>
#include <span>

namespace qxd {
namespace {

struct Op {
  char second;
  std::string_view name;
};

// The array stands for the first letter and each entry holds only the second, so 'a' then 'b' is
// abs. Second letters must be unique within a row, since the scan stops at the first match.
constexpr Op kA[] = {{'b', "abs"}, {'d', "add"}, {'n', "and"}, {'t', "atan2"}};
constexpr Op kB[] = {{'a', "bit and"}, {'n', "bit not"}, {'o', "bit or"}, {'x', "bit xor"}};
constexpr Op kC[] = {{'a', "rgba"},  {'b', "rgb"},   {'d', "call indirect"}, {'i', "colour lerp"}, {'l', "ceil"},
                     {'m', "clamp"}, {'n', "call"}, {'r', "clear"},         {'s', "cos"}};
constexpr Op kD[] = {{'b', "debug print"}, {'l', "draw line"}, {'n', "dup n"}, {'p', "dup"},
                     {'s', "debug stack"}, {'t', "draw text"}, {'v', "div"}};
constexpr Op kE[] = {{'q', "equal"}};
constexpr Op kF[] = {{'a', "frac"}, {'c', "fill circle"}, {'l', "floor"}, {'r', "fill rect"}};
constexpr Op kG[] = {{'e', "greater or equal"}, {'t', "greater than"}};
constexpr Op kH[] = {{'l', "halt"}};
constexpr Op kI[] = {{'a', "atan"}, {'c', "acos"}, {'s', "asin"}};
constexpr Op kJ[] = {{'i', "jump if"}, {'m', "jump"}, {'z', "jump if zero"}};
constexpr Op kL[] = {{'a', "alloc locals"}, {'e', "less or equal"}, {'g', "get local"}, {'o', "less than"},
                     {'p', "lerp"},         {'s', "set local"},     {'t', "tee local"}};
constexpr Op kM[] = {{'d', "mod"}, {'l', "mul"}, {'n', "min"}, {'x', "max"}};
constexpr Op kN[] = {{'e', "not equal"}, {'g', "negate"}, {'p', "nop"}, {'t', "not"}};
constexpr Op kO[] = {{'r', "or"}};
constexpr Op kP[] = {{'p', "pop"}, {'s', "push"}, {'w', "pow"}};
constexpr Op kR[] = {{'c', "recip"}, {'e', "return"}, {'n', "round"}, {'t', "rotate"}, {'v', "return value"}};
constexpr Op kS[] = {{'b', "sub"},  {'f', "set font"},    {'n', "sin"}, {'o', "stroke circle"},
                     {'q', "sqrt"}, {'r', "stroke rect"}, {'w', "swap"}};
constexpr Op kT[] = {{'n', "tan"}, {'s', "to scalar"}, {'u', "to uint"}, {'x', "to string"}, {'y', "typeof"}};

// One row per first letter, 'a' to 't'; k and q begin no code.
constexpr std::array<std::span<const Op>, 20> kRows = {
    kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, std::span<const Op>(), kL, kM, kN, kO, kP, std::span<const Op>(),
    kR, kS, kT};

// Counts the entries of all rows, so the assertion below fails the build when one is added or
// dropped without changing the total.
constexpr std::size_t opcode_entry_count() {
  std::size_t n = 0;
  for (const auto& row : kRows) n += row.size();
  return n;
}
static_assert(opcode_entry_count() == 74);

}  // namespace

std::optional<std::string_view> opcode_name(std::uint8_t first, std::uint8_t second) {
  // Keeps the index within the 20 rows, 't' giving 19. For 'l' and 'p' the index is 11 and the
  // scan finds lerp; 'k' picks an empty row and ends in nullopt.
  if (first < 'a' || first > 't') return std::nullopt;
  for (const Op& op : kRows[first - 'a']) {
    if (static_cast<std::uint8_t>(op.second) == second) return op.name;
  }
  return std::nullopt;
}

}  // namespace qxd
