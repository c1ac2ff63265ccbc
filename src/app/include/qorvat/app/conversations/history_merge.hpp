#pragma once
// A page of history rows taken into a conversation on the UI thread: whose
// conversation it is and whether its sender may write there, the row merge
// through a key index, the walk's progress, notifications, storing and
// forwarding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/app/history/history_pages.hpp"

namespace qorvat::app {

struct AppState;

// Who a page comes from, as the row merge sees it.
enum class PageSource : std::uint8_t {
  sibling,  // a fold-trusted sibling: its view of the rows is ours
  friend_,  // the friend of the conversation: its view is turned round
  group,    // a sibling, for a group conversation
};

inline constexpr std::size_t kPagePreviewBytes = 1730;

struct PageRowsMerged {
  std::vector<conversation::MessageRow> changed;  // updated rows (copies), then the new ones
  std::vector<conversation::Id32> unshown_blobs;  // files of rows the page deleted
  bool deleted = false;
};

// Merges the page's rows into `conversation` (step by step as the page lists
// them): a row already held (same time and payload) is updated in place under
// the change rules, the others are added through merge_message_row.
PageRowsMerged merge_page_rows(conversation::Conversation& conversation,
                               std::span<const conversation::MessageRow> rows, PageSource source);

// Whether a row of any conversation that is not deleted shows the blob.
bool blob_shown(const AppState& app, const conversation::Id32& blob);

// Takes one opened page in (the drain calls it for each entry of its channel).
void merge_history_page(AppState& app, sync::HistoryPageResult page);

}  // namespace qorvat::app
