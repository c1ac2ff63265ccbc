/*
 * Runs the two halves of a history exchange as jobs that take their input by value. Serving reads
 * a window of rows from the vault, seals it into a page, signs it into a frame and hands back a
 * ready send request; opening unseals a page that arrived. Both put their outcome on the job's
 * results channel and then post the same wake event. A serve that fails ends without a result,
 * whereas an open reports either way.
 */
#include "qorvat/app/history/history_jobs.hpp"

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/history_page.hpp"
#include "qorvat/storage/history_window.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;

std::string first_four_hex(std::span<const std::uint8_t> v) { return base::to_hex(v.first(4)); }

// The job reads identity-scope rows: a vault without the identity has none to give.
constexpr std::string_view kNoIdentity = "vault_seed() before set_identity on a device vault";

}  // namespace

void serve_history_page(HistoryServeJob job) {
  if (!job.vault) return;
  if (!job.vault->vault_seed()) {
    logging::info("HISTORY: page read failed: {}", {LogValue::of_text(std::string(kNoIdentity))});
    return;
  }
  auto page = storage::read_history_window(job.vault, job.conversation, job.before, job.page_size);
  if (!page) {
    logging::info("HISTORY: page read failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(page.error()))});
    return;
  }
  auto sealed = storage::build_history_page(*page, job.seal.key.span());
  if (!sealed) {
    logging::info("HISTORY: page build failed: {}", {LogValue::of_text(sealed.error())});
    return;
  }
  // Only a fleet seal names its epoch in the frame; for any other kind the field stays empty and
  // the epoch in the job is ignored.
  const std::optional<std::uint64_t> ek =
      job.seal.kind == PageSeal::Kind::fleet ? std::optional<std::uint64_t>(job.seal.epoch) : std::nullopt;
  auto frame = network::wire::build_hist_page(job.token, job.rid, ek, key_fingerprint(job.seal.key),
                                              std::move(*sealed), job.now, job.signer);
  if (!frame) {
    logging::info("HISTORY: page build failed: {}", {LogValue::of_text(frame.error())});
    return;
  }
  ServedPage served{job.contact, job.seal.kind == PageSeal::Kind::fleet, job.requester, {}, page->rows.size(),
                    page->more};
  served.request.frame = std::move(*frame);
  served.request.addr = job.to;
  served.request.relay_keys = {job.requester};
  served.request.recipient_key = job.requester;
  (void)job.results.send(std::move(served));
  // The wake follows the send, so whoever it rouses finds the result already queued.
  base::post_event(job.wake, kHistoryPageWake);
}

void open_history_page(HistoryOpenJob job) {
  // The page starts empty and stays so when unsealing fails; the receiver still learns which token
  // and request the answer belongs to.
  HistoryPageResult result{job.token, job.rid, job.signer, std::nullopt, job.our_fingerprint};
  std::expected<HistoryPage, std::string> page = storage::open_sealed_page(job.key.span(), job.data);
  if (page) {
    result.page = std::move(*page);
  } else {
    // Our fingerprint in hash order, theirs as the number it travels as.
    const std::uint32_t f = job.our_fingerprint;
    // Lowest byte first: 0x0a0b0c0d becomes 0d 0c 0b 0a and is logged as 0d0c0b0a.
    const std::uint8_t ours[4] = {static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(f >> 8),
                                  static_cast<std::uint8_t>(f >> 16), static_cast<std::uint8_t>(f >> 24)};
    logging::info("HISTORY: page open failed ({}) from {} token {} ours key#{} theirs key#{} \u2014 dropped",
                  {LogValue::of_text(page.error()), LogValue::of_text(first_four_hex(job.signer)),
                   LogValue::of_text(first_four_hex(job.token)), LogValue::of_text(base::to_hex(ours)),
                   LogValue::of_text(job.their_fingerprint)});
  }
  (void)job.results.send(std::move(result));
  base::post_event(job.wake, kHistoryPageWake);
}

}  // namespace qorvat::app::sync
