#pragma once
// The byte string that identifies a conversation row wherever it is compared,
// digested or stored: the encoded control value of a control row, the hashed
// payload of a file row, else the row's content. The encoding lives with the
// row model; these are its names in the storage code.

#include "qorvat/conversation/row_payload.hpp"

namespace qorvat::storage {

using conversation::ControlValue;
using conversation::PkParts;
using conversation::pk_value_from;
using conversation::append_opt_bytes;
using conversation::encode_pk_value;

inline base::Bytes row_pk_bytes(const conversation::MessageRow& row) { return conversation::row_payload_bytes(row); }

}  // namespace qorvat::storage
