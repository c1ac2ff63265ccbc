#pragma once
// Solving a block's linear system once on its coefficients, and the record of
// that solution as operations on symbols: a schedule. Running the schedule
// over the symbols of the system's rows (constraint rows zero) leaves every
// intermediate symbol in a known row. The coefficients depend only on which
// rows the system holds, so one schedule serves every block of that shape.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "raptorq/constraints.hpp"

namespace qorvat::wave::raptorq {

struct SymbolOp {
  enum class Kind : std::uint8_t {
    add,           // row dst += row src
    add_multiple,  // row dst += beta * row src
    scale,         // row dst *= beta
    times_alpha,   // row dst *= alpha
  };
  std::uint32_t dst = 0;
  std::uint32_t src = 0;
  std::uint8_t beta = 1;
  Kind kind = Kind::add;
};

struct Schedule {
  std::uint32_t rows = 0;  // the system's rows, then one working row
  std::vector<SymbolOp> ops;
  std::vector<std::uint32_t> row_of_column;  // where intermediate symbol c ends up
};

// The schedule that solves `system`, or none when its rows do not determine
// every intermediate symbol.
std::optional<Schedule> solve(ConstraintSystem system);

// Runs `schedule` over schedule.rows symbols of `symbol_size` bytes each, row
// after row in `symbols` (the working row zero). `live` marks the rows that
// may be non-zero; operations reading a zero row are skipped. It is updated
// as rows fill.
void run(const Schedule& schedule, std::uint8_t* symbols, std::size_t symbol_size, std::vector<bool>& live);

}  // namespace qorvat::wave::raptorq
