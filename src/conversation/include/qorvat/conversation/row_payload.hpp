#pragma once
// The payload bytes of a conversation row: the bytes that say what a row is,
// wherever rows are keyed, digested or compared. The encoded control value of a
// control row, the hashed payload of a file row, else the row's content.

#include <array>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/conversation/message_row.hpp"

namespace qorvat::conversation {

// A control value normalised to its key form: bytes 2 and 3 of the encoding and
// the seven optional parts F1 to F7.
struct PkParts {
  std::uint8_t tag_byte = 0;
  std::uint8_t sub_byte = 0;
  std::array<std::optional<base::Bytes>, 7> parts;
};

PkParts pk_value_from(const ControlValue& value);

// Appends 00 for an absent part, else 01, the length as u32 little-endian and the bytes.
void append_opt_bytes(base::Bytes& out, const std::optional<base::Bytes>& part);

// FF 01, tag byte, sub byte, then F1 to F7.
base::Bytes encode_pk_value(const ControlValue& value);

base::Bytes row_payload_bytes(const MessageRow& row);

}  // namespace qorvat::conversation
