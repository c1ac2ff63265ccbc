/*
 * Finds rows by the time they carry or the time they refer to. Our edits and reactions are rows of
 * their own that point at their target through ref_ts, so the current text or reaction is the
 * content of the last such row. Each public lookup returns nullopt when it finds nothing.
 */
#include "qorvat/ui/qorvat_app/driver/row_lookups.hpp"

namespace qorvat::ui {
namespace {

// Our newest live row of reference kind `kind` naming `time`.
const MessageRow* newest_own_reference(std::span<const MessageRow> rows, std::uint8_t kind, std::int64_t time) {
  // Counts from the last index down to 0; the test comes before the decrement, so an empty list
  // makes no pass.
  for (std::size_t i = rows.size(); i-- > 0;) {
    const MessageRow& r = rows[i];
    if (r.is_outgoing && !r.deleted && r.ref_kind == kind && r.ref_ts == time) return &r;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> row_text(std::span<const MessageRow> rows, std::int64_t time, bool mine) {
  const std::optional<std::size_t> at = find_row(rows, time, mine);
  if (!at) return std::nullopt;
  // Only outgoing rows are searched for edits, so a row that is not ours keeps its own content.
  if (mine) {
    if (const MessageRow* edit = newest_own_reference(rows, kEditRow, time)) return edit->content;
  }
  return rows[*at].content;
}

std::optional<std::string> own_reaction(std::span<const MessageRow> rows, std::int64_t time) {
  const MessageRow* r = newest_own_reference(rows, kReactionRow, time);
  if (r == nullptr) return std::nullopt;
  return r->content;
}

std::optional<std::size_t> recording_row_of(std::span<const MessageRow> rows, std::int64_t time,
                                            const BlobStateFn& blob_state) {
  const std::map<std::int64_t, std::size_t> companions = collect_recording_companions(rows, blob_state);
  const auto it = companions.find(time);
  if (it == companions.end()) return std::nullopt;
  return it->second;
}

}  // namespace qorvat::ui
