/*
 * Serves and opens pages of a conversation's history. The serving job loads the rows, cuts one
 * page, encodes and seals it, and sends it in a signed frame; the opening job undoes the seal and
 * the encoding, queues the result and wakes the loop. Both work solely from the job they are
 * given, and a failed step ends the job without sending anything. The encoder and decoder must
 * change together, since the layout carries no version.
 */
#include "qorvat/ui/qorvat_app/sync/history_pages.hpp"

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
#include "qorvat/ui/qorvat_app/sync/fleet_epoch.hpp"

namespace qorvat::ui::sync {

namespace {

using logging::LogValue;

constexpr std::uint32_t kHistoryWake = 4;  // any code wakes the loop

// Writes the low n bytes, least significant first: 0x0102 with n = 4 becomes 02 01 00 00.
void put_le(base::Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads little-endian numbers and byte runs off the front of a view.
struct Reader {
  base::ByteView rest;
  // Once false it stays false, so a caller may make several reads and test it once. A failed read
  // consumes nothing and yields zero or an empty view.
  bool ok = true;
  std::uint64_t le(std::size_t n) {
    if (rest.size() < n) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{rest[i]} << (8 * i);
    rest = rest.subspan(n);
    return v;
  }
  base::ByteView take(std::size_t n) {
    if (rest.size() < n) {
      ok = false;
      return {};
    }
    base::ByteView out = rest.first(n);
    rest = rest.subspan(n);
    return out;
  }
};

std::string first_four_hex(std::span<const std::uint8_t> v) { return base::to_hex(v.first(4)); }

}  // namespace

// oldest (i64), more (u8), count (u32); per row: time (i64), outgoing (u8),
// content length (u32) and content.
base::Bytes encode_history_page(const HistoryPage& page) {
  base::Bytes out;
  put_le(out, static_cast<std::uint64_t>(page.oldest), 8);
  out.push_back(page.more ? 1 : 0);
  put_le(out, page.rows.size(), 4);
  for (const conversation::MessageRow& r : page.rows) {
    put_le(out, static_cast<std::uint64_t>(r.timestamp), 8);
    out.push_back(r.is_outgoing ? 1 : 0);
    put_le(out, r.content.size(), 4);
    out.insert(out.end(), r.content.begin(), r.content.end());
  }
  return out;
}

std::optional<HistoryPage> decode_history_page(base::ByteView bytes) {
  Reader in{bytes};
  HistoryPage page;
  page.oldest = static_cast<std::int64_t>(in.le(8));
  const std::uint64_t more = in.le(1);
  const std::uint64_t count = in.le(4);
  // A row takes at least 13 bytes (8 + 1 + 4), so the count is checked against the bytes left
  // before memory is reserved for it. With 38 bytes left, 38 / 13 = 2, and a count of 3 is
  // refused.
  if (!in.ok || more > 1 || count > in.rest.size() / 13) return std::nullopt;
  page.more = more == 1;
  page.rows.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    conversation::MessageRow r;
    r.timestamp = static_cast<std::int64_t>(in.le(8));
    const std::uint64_t outgoing = in.le(1);
    // If the length itself cannot be read it comes back as 0 and the take succeeds, but ok is
    // already false and the check below rejects the page.
    const base::ByteView content = in.take(in.le(4));
    if (!in.ok || outgoing > 1) return std::nullopt;
    r.is_outgoing = outgoing == 1;
    r.content.assign(content.begin(), content.end());
    page.rows.push_back(std::move(r));
  }
  // Leftover bytes make the page malformed. With flags limited to 0 and 1, a given page has just
  // one accepted encoding.
  if (!in.rest.empty()) return std::nullopt;
  return page;
}

std::uint32_t key_fingerprint(const base::Secret<32>& key) {
  const primitives::Blake3Digest d = primitives::blake3(key.span());
  // Takes the digest's first four bytes with the lowest first, so 01 02 03 04 prints as "04030201"
  // in fingerprint_text.
  return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 | std::uint32_t{d[3]} << 24;
}

std::string fingerprint_text(std::uint32_t fingerprint) {
  // Eight hex digits and the terminating zero.
  char out[9];
  std::snprintf(out, sizeof out, "%08x", fingerprint);
  return out;
}

void run_history_serve_job(HistoryServeJob job) {
  conversation::Conversation conv;
  conv.token = job.conversation;
  conv.keyed_by_token = true;
  if (!job.vault) return;
  if (auto loaded = storage::load_conversation_rows(conv, job.vault); !loaded) {
    logging::info("HISTORY: page read failed: {}", {LogValue::of_text(loaded.error().text)});
    return;
  }
  // The rows before `before`, newest first, cut to the page size.
  auto end = std::lower_bound(conv.rows.begin(), conv.rows.end(), job.before,
                              [](const conversation::MessageRow& r, std::int64_t t) { return r.timestamp < t; });
  // The binary search needs the rows in ascending time order, and a row stamped exactly `before`
  // is left out. With 10 earlier rows and a page size of 4, the page holds the last 4 of them,
  // still ascending, and more is true.
  const auto n = std::min<std::size_t>(job.page_size, static_cast<std::size_t>(end - conv.rows.begin()));
  HistoryPage page;
  page.rows.assign(end - static_cast<std::ptrdiff_t>(n), end);
  page.more = static_cast<std::size_t>(end - conv.rows.begin()) > n;
  // An empty page echoes the requested time, so the field is meaningful without rows.
  page.oldest = page.rows.empty() ? job.before : page.rows.front().timestamp;
  base::Bytes plain = encode_history_page(page);
  std::optional<base::Bytes> sealed = seal_under(job.seal.key, plain);
  // Wiped before the seal's result is tested, so the plaintext is cleared on the failure path as
  // well.
  base::wipe(plain);
  if (!sealed) {
    logging::info("HISTORY: page build failed: {}", {LogValue::of_text("seal")});
    return;
  }
  // Only a page sealed under a fleet key names an epoch; for other kinds the field is absent.
  const std::optional<std::uint64_t> ek =
      job.seal.kind == PageSeal::Kind::fleet ? std::optional<std::uint64_t>(job.seal.epoch) : std::nullopt;
  auto frame = network::wire::build_hist_page(job.token, job.rid, ek, key_fingerprint(job.seal.key),
                                              std::move(*sealed), job.now, job.signer);
  if (!frame) {
    logging::info("HISTORY: page build failed: {}", {LogValue::of_text(frame.error())});
    return;
  }
  network::status::PtSendRequest r;
  r.frame = std::move(*frame);
  r.addr = job.to;
  r.relay_keys = {job.requester};
  r.recipient_key = job.requester;
  logging::info("HISTORY: serving page ({} rows, more={}) to {}",
                {LogValue::of_unsigned(page.rows.size()), LogValue::of_text(page.more ? "true" : "false"),
                 LogValue::of_text(first_four_hex(job.requester))});
  (void)job.sender.send(std::move(r));
}

void run_history_open_job(HistoryOpenJob job) {
  std::optional<base::SecretBytes> plain = open_under(job.key, job.data);
  // The decoded rows hold their own copies of the content, so the page can outlive the opened
  // bytes. Keeping `plain` apart lets the log tell a page that does not open from one that opens
  // but is malformed.
  std::optional<HistoryPage> page = plain ? decode_history_page(*plain) : std::nullopt;
  if (!page) {
    logging::info("HISTORY: page open failed ({}) from {} token {} ours key#{} theirs key#{} \u2014 dropped",
                  {LogValue::of_text(plain ? "malformed page" : "does not open"),
                   LogValue::of_text(first_four_hex(job.signer)), LogValue::of_text(first_four_hex(job.token)),
                   LogValue::of_text(fingerprint_text(job.our_fingerprint)),
                   LogValue::of_text(job.their_fingerprint)});
    return;
  }
  (void)job.results.send(HistoryPageResult{job.token, job.rid, job.signer, std::move(*page)});
  // Posted after the send, so the result is already in the channel when the loop wakes.
  base::post_event(job.wake, kHistoryWake);
}

}  // namespace qorvat::ui::sync
