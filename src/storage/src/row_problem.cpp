/*
 * Turns a table error into text that starts with "corrupt: " for corruption and "store: " for
 * other kinds.
 */
#include "qorvat/storage/row_problem.hpp"

#include "base/format.hpp"

namespace qorvat::storage {

std::string corrupt_row_fmt(pelkoro::TableError problem) {
  const bool corrupt = problem.kind == pelkoro::TableError::Kind::Corrupt;
  return base::format(corrupt ? "corrupt: {}" : "store: {}", problem.text);
}

}  // namespace qorvat::storage
