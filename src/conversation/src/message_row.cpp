/*
 * Packs a file reference into bytes in a fixed order, with the role stored one above its RowFile
 * value.
 */
#include "qorvat/conversation/message_row.hpp"

namespace qorvat::conversation {

base::Bytes encode_hashed_blob_payload(const RowFile& file) {
  base::ByteWriter w;
  w.u8(0xFF).u8(0x02).u8(static_cast<std::uint8_t>(file.file_role + 1));
  w.bytes(file.file_hash);
  w.u64_le(file.file_size);
  w.text(file.file_name);
  return w.take();
}

}  // namespace qorvat::conversation
