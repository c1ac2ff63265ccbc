#pragma once
// What a sibling's history page says of calls: an offer rejected there stops
// the same offer ringing here, recordings this device keeps are fetched, and
// call signals go to the call code.

#include <cstddef>
#include <span>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::app {

struct AppState;

// `changed` are the rows a fold-trusted sibling's page added to or changed in
// contact `contact`'s conversation, in page order.
void take_sibling_call_rows(AppState& app, std::size_t contact, std::span<const conversation::MessageRow> changed);

}  // namespace qorvat::app
