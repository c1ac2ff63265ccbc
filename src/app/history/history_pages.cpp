/*
 * Gives a 32-byte page key its 32-bit fingerprint through the routine storage provides, and turns
 * a fingerprint into text of fixed width.
 */
#include "qorvat/app/history/history_pages.hpp"

#include <algorithm>
#include <cstdio>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"

namespace qorvat::app::sync {

std::uint32_t key_fingerprint(const base::Secret<32>& key) {
  return storage::seal_key_fingerprint(key.span());
}

std::string fingerprint_text(std::uint32_t fingerprint) {
  // Eight digits and the terminating null fill the buffer; the format pads, so 0xab comes out as
  // 000000ab.
  char out[9];
  std::snprintf(out, sizeof out, "%08x", fingerprint);
  return out;
}

}  // namespace qorvat::app::sync
