#pragma once
// The byte string that identifies a conversation row wherever it is compared,
// digested or stored: the encoded control value of a control row, the hashed
// payload of a file row, else the row's content. The encoding lives with the
// row model; these are its names in the storage code.

#include "qorvat/app/row_payload.hpp"

namespace qorvat::storage {

using app::ControlValue;
using app::PkParts;
using app::pk_value_from;
using app::append_opt_bytes;
using app::encode_pk_value;

inline base::Bytes row_pk_bytes(const app::MessageRow& row) { return app::row_payload_bytes(row); }

}  // namespace qorvat::storage
