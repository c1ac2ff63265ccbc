#include "qorvat/conversation/bridge_rows.hpp"

#include <algorithm>
#include <utility>

#include "qorvat/conversation/row_kinds.hpp"

namespace qorvat::conversation {

bool has_final_output(const Conversation& c, std::int64_t command) {
  return std::ranges::any_of(c.rows, [command](const MessageRow& r) {
    return r.ref_kind == kBridgeOutputRef && r.ref_ts == command && exit_status(r).has_value();
  });
}

std::optional<std::int64_t> command_in_flight(const Conversation& c) {
  const auto newest = std::ranges::find_if(c.rows.rbegin(), c.rows.rend(), [](const MessageRow& r) {
    return r.is_outgoing && r.delivered && r.ref_kind == kBridgeCommandRef;
  });
  if (newest == c.rows.rend() || has_final_output(c, newest->timestamp)) return std::nullopt;
  return newest->timestamp;
}

const MessageRow* command_output(const Conversation& c, std::int64_t command) {
  const auto found = std::ranges::find_if(c.rows, [command](const MessageRow& r) {
    return !r.is_outgoing && r.ref_kind == kBridgeOutputRef && r.ref_ts == command;
  });
  return found == c.rows.end() ? nullptr : &*found;
}

MessageRow* command_output(Conversation& c, std::int64_t command) {
  return const_cast<MessageRow*>(command_output(std::as_const(c), command));
}

}  // namespace qorvat::conversation
