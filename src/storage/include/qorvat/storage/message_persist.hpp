#pragma once
// Storing a conversation's rows: one record per row in the byte table named by
// the conversation's token, under the row's 16-byte key, with the table's
// catalog kept in step. Rows whose stored record already holds the same
// fields are not written again; rows the vault holds but the conversation
// lacks are never deleted. Records the table still keeps under an integer key
// equal to a row's time (the older form) are removed afterwards.

#include <cstddef>
#include <expected>
#include <memory>

#include "qorvat/conversation/conversation.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::storage {

struct RowPersistReport {
  std::size_t written = 0;
  std::size_t identical = 0;
};

// Writes the rows that changed in one write group. Logs when the table lists
// more keys than the conversation has rows, and, when some rows were
// unchanged, how many were written. Errors are Vault errors "store: {}" or
// "corrupt: {}" of opening the table, reading its catalog or the commit;
// nothing is written then. The clean-up of integer keys fails silently.
std::expected<RowPersistReport, yelb::YelbError> persist_conversation_snapshot(
    const conversation::Conversation& conversation, const std::shared_ptr<yelb::DeviceVault>& vault);

}  // namespace qorvat::storage
