/*
 * Carries one message through the braid from job to result: find or take the lane, derive seed,
 * table and key, XOR a copy of the bytes, log, send, wake. Both workers take their job by value
 * and hold everything they read until they return. Encryption may end without a ciphertext, yet it
 * still sends and wakes, so the poster gets an answer in either case.
 */
#include "qorvat/crypto/braid/chain_jobs.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::crypto {
namespace {

using logging::LogValue;

void wake_ui(const EventWake& wake) { base::post_event(wake, kResultQueuedEvent); }

}  // namespace

void chain_encrypt_worker(ChainEncryptJob job) {
  const types::FriendshipChains& c = job.chains;
  ChainEncryptResult result;
  // These three are filled before the lane is looked up, so a result without a ciphertext carries
  // them as well.
  result.send_context = std::move(job.send_context);
  result.era_tag = types::era_tag(c);
  result.orven_time = job.orven_time;

  // A missing label and an unknown one both end as end(), which lets the single test below cover
  // the two cases.
  const auto at = c.our_label ? std::find(c.lane_labels.begin(), c.lane_labels.end(), *c.our_label)
                              : c.lane_labels.end();
  const auto m = static_cast<std::size_t>(at - c.lane_labels.begin());
  // Labels, lanes and anchors are parallel lists joined by position; m must lie inside each of
  // them before it is used as an index.
  if (at != c.lane_labels.end() && m < c.lanes.size() && m < c.anchors.size()) {
    const types::Lane& lane = c.lanes[m];
    // A lane with no entry in last_ident salts with an empty ident instead of failing.
    const base::ByteView ident = m < c.last_ident.size() ? base::ByteView(c.last_ident[m]) : base::ByteView{};
    const Key32 seed = salt_seed(lane, ident);
    const base::SecretBytes table = salt_table(lane, seed.span());
    const Key32 key = message_key(lane);

    // braid_xor works in place, so it gets a copy; the plaintext itself is still needed for its
    // hash further down.
    base::Bytes ciphertext(job.plaintext.begin(), job.plaintext.end());
    braid_xor(ciphertext, key, job.orven_time, table);

    // Logged while `ciphertext` still holds the bytes, since it is moved into the result below.
    // Key and seed appear only as fingerprints of their hashes.
    logging::log_record(logging::Level::info,
                        "CHAIN ENCRYPT: lane = {}..., key#{}, salt#{}, orven_time = {}, last_plaintext_len = {}, "
                        "ciphertext_len = {}",
                        {LogValue::of_text(fingerprint(*c.our_label)),
                         LogValue::of_text(hashed_fingerprint(newest_key(lane))),
                         LogValue::of_text(hashed_fingerprint(seed.span())), LogValue::of_signed(job.orven_time),
                         LogValue::of_unsigned(ident.size()), LogValue::of_unsigned(ciphertext.size())});

    result.prev_msg_hp = c.last_sent_hash ? *c.last_sent_hash : c.anchors[m];
    result.plaintext_hash = primitives::blake3(job.plaintext);
    // Uses the two fields set just above, so the order of these three lines matters.
    result.msg_hp = message_hash(result.prev_msg_hp, result.plaintext_hash, job.orven_time);
    result.lane_id = *c.our_label;
    // newest_key gives a view into the job's snapshot, which ends with this call; the result needs
    // its own copy.
    result.lane_key = Key32(newest_key(lane));
    result.ciphertext = std::move(ciphertext);
  }
  (void)job.result_sender.send(std::move(result));  // a receiver that is gone drops it
  // Comes after the send, so that the result is already queued when the UI thread is woken to look
  // for it.
  wake_ui(job.wake);
}

void chain_decrypt_worker(ChainDecryptJob job) {
  // The same derivation as in encryption, but from the lane and ident in the job, with no label
  // lookup.
  const Key32 seed = salt_seed(job.lane, job.ident);
  const base::SecretBytes table = salt_table(job.lane, seed.span());
  logging::log_record(logging::Level::info,
                      "CHAIN DECRYPT: lane={}..., key#{}, salt#{}, orven_time={}, ciphertext_len={}",
                      {LogValue::of_text(fingerprint(job.lane_id)),
                       LogValue::of_text(hashed_fingerprint(newest_key(job.lane))),
                       LogValue::of_text(hashed_fingerprint(seed.span())), LogValue::of_signed(job.orven_time),
                       LogValue::of_unsigned(job.ciphertext.size())});

  ChainDecryptResult result;
  result.plaintext.assign(job.ciphertext.begin(), job.ciphertext.end());
  // XOR with the same stream and table undoes the encryption. Nothing here can tell whether the
  // output is the real message.
  braid_xor(result.plaintext, message_key(job.lane), job.orven_time, table);
  result.lane_id = job.lane_id;
  result.prev_hash = job.prev_hash;
  result.event_values = std::move(job.event_values);
  result.orven_time = job.orven_time;
  (void)job.result_sender.send(std::move(result));
  wake_ui(job.wake);
}

}  // namespace qorvat::crypto
