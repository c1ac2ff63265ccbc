#pragma once
// The text the conversation-row loader hands on for a byte-table read problem.

#include <string>

#include "pelkoro/row.hpp"

namespace qorvat::storage {

// "corrupt: {}" for stored bytes that do not decode, "store: {}" for every other
// problem, with the problem's own text in the placeholder.
std::string corrupt_row_fmt(pelkoro::TableError problem);

}  // namespace qorvat::storage
