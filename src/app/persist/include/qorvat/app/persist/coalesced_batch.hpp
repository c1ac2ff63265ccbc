#pragma once
// The batch a persist writer takes at once: one entry per key (a conversation's
// token, a friendship's id) holding the newest snapshot, at the place of that
// key's latest request, with the signals of every request for it in posting
// order; and one durable-write ticket per request taken, dropped with the batch.

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "base/durable_writes.hpp"

namespace qorvat::app {

// `Entry` has a `key()` and a vector `signals`.
template <class Entry>
struct CoalescedBatch {
  std::vector<Entry> entries;
  std::vector<base::DurableWrites::Ticket> tickets;

  void add(Entry entry, base::DurableWrites::Ticket ticket) {
    tickets.push_back(std::move(ticket));
    auto held = std::ranges::find_if(entries, [&](const Entry& e) { return e.key() == entry.key(); });
    if (held != entries.end()) {
      // The older request's signals go first.
      entry.signals.insert(entry.signals.begin(), std::make_move_iterator(held->signals.begin()),
                           std::make_move_iterator(held->signals.end()));
      entries.erase(held);
    }
    entries.push_back(std::move(entry));
  }
};

}  // namespace qorvat::app
