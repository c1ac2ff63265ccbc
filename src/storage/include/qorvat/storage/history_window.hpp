#pragma once
// The page a device serves from its stored rows: the newest rows of a
// conversation table strictly older than a time, within a row limit and a
// byte budget, read straight from the vault.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "pelkoro/keys.hpp"
#include "qorvat/storage/history_page.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::storage {

// The walk stops once the rows kept cost more than this (the larger of a
// row's text and its key bytes, summed).
inline constexpr std::size_t kHistoryPageBudget = 24'575;

// The rows of `table` older than `before` (0 and below: none), newest first
// until `limit` candidates were counted or the budget is spent, then in time
// order; control rows count but are left out of the page. `more` when an
// older candidate remains; `oldest` the oldest kept row's time, else `before`.
// A table without a catalog gives an empty page. Errors are Vault errors
// ("corrupt: {}" or "store: {}").
std::expected<HistoryPage, yelb::YelbError> read_history_window(const std::shared_ptr<yelb::DeviceVault>& vault,
                                                                const pelkoro::TableId& table, std::int64_t before,
                                                                std::uint32_t limit);

}  // namespace qorvat::storage
