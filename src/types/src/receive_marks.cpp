#include "qorvat/types/receive_marks.hpp"

#include <algorithm>
#include <string_view>

#include "lane_columns.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::types {
namespace {

constexpr std::string_view kWeaveTag = "QORVAT_WEAVE_v\x01";

// The lane's index when every column has an entry for it.
template <class Column>
std::optional<std::size_t> entry_in(const FriendshipChains& c, const Id32& label, const Column& column) {
  const auto at = detail::find_lane(c, label);
  if (!at || *at >= column.size()) return std::nullopt;
  return at;
}

}  // namespace

std::optional<Id32> check_prev_hash(const FriendshipChains& chains, const Id32& label, const Id32& prev) {
  const auto at = entry_in(chains, label, chains.anchors);
  if (!at) return Id32{};
  const std::optional<Id32> received =
      *at < chains.last_received_hash.size() ? chains.last_received_hash[*at] : std::nullopt;
  const Id32& expected = received ? *received : chains.anchors[*at];
  if (prev == expected) return std::nullopt;
  return expected;
}

bool received_since(const FriendshipChains& chains, const Id32& label, std::int64_t time) {
  const auto at = entry_in(chains, label, chains.last_received_time);
  return at && chains.last_received_time[*at] && *chains.last_received_time[*at] >= time;
}

bool received_at(const FriendshipChains& chains, const Id32& label, std::int64_t time) {
  const auto at = entry_in(chains, label, chains.last_received_time);
  return at && chains.last_received_time[*at] == time;
}

void set_last_received_time(FriendshipChains& chains, const Id32& label, std::int64_t time) {
  if (const auto at = entry_in(chains, label, chains.last_received_time)) chains.last_received_time[*at] = time;
}

void set_last_received_hash(FriendshipChains& chains, const Id32& label, const Id32& hash, base::Clock& clock) {
  mark_changed(chains, clock);
  if (const auto at = entry_in(chains, label, chains.last_received_hash)) chains.last_received_hash[*at] = hash;
}

void set_last_ident(FriendshipChains& chains, const Id32& label, base::ByteView ident, base::Clock& clock) {
  mark_changed(chains, clock);
  if (const auto at = entry_in(chains, label, chains.last_ident)) {
    chains.last_ident[*at].assign(ident.begin(), ident.end());
  }
}

void record_weave(FriendshipChains& chains, std::int64_t time, const Id32& msg_hp, base::ByteView data,
                  base::Clock& clock) {
  mark_changed(chains, clock);
  std::uint8_t t[8];
  base::store_u64_le(t, static_cast<std::uint64_t>(time));
  chains.last_received_weave =
      primitives::Blake3().update(base::as_bytes(kWeaveTag)).update(t).update(msg_hp).update(data).finalize();
  chains.last_incorporated_hp = msg_hp;
}

void buffer_gap_frame(FriendshipChains& chains, GapEntry entry) {
  auto& buffer = chains.gap_buffer;
  const bool held = std::ranges::any_of(
      buffer, [&](const GapEntry& e) { return e.label == entry.label && e.orven_time == entry.orven_time; });
  if (held) return;
  buffer.push_back(std::move(entry));
  if (buffer.size() > kGapBufferLimit) buffer.pop_front();
}

}  // namespace qorvat::types
