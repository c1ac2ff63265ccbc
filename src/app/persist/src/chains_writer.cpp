/*
 * Stores queued chain snapshots in batches, releasing a snapshot's gated signals once its store
 * succeeds and destroying them unsent when it fails. ChainsWriterSlot, on the posting side, owns
 * the request sender, the thread and the receiving ends of two return channels: reports of stored
 * snapshots, and requests handed back by a dying writer. Both return channels outlive a single
 * writer, so a replacement can be fed what its predecessor left. A death runs in a fixed order:
 * the writer closes its requests, hands back, and is joined before the slot posts again.
 */
#include "qorvat/app/persist/chains_writer.hpp"

#include <exception>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/persist/coalesced_batch.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chains_codec.hpp"

namespace qorvat::app {
namespace {

// One friendship of a batch: its newest snapshot, with the signals of every
// request it stands for.
struct ChainsEntry {
  types::FriendshipChains chains;
  std::shared_ptr<yelb::DeviceVault> vault;
  std::vector<GatedSignal> signals;

  // CoalescedBatch matches entries on this: requests A1, B, A2 become the entries B, A2, with A1's
  // signals ahead of A2's and three tickets held.
  const types::Id32& key() const { return chains.friendship_id; }
};

std::string friendship_label(const types::Id32& id) { return base::to_hex(base::ByteView(id).first(4)); }

void log_large_blob(const types::FriendshipChains& chains, std::size_t bytes) {
  // The chains held here carry no plaintexts: those stay with the message code.
  logging::info("CHAINS: blob for {} is {} bytes \u2014 {} pending, {} gap-buffered, {} lane(s), {} plaintext(s)",
                {logging::LogValue::of_text(friendship_label(chains.friendship_id)), logging::LogValue::of_unsigned(bytes),
                 logging::LogValue::of_unsigned(chains.pending_rows.size()),
                 logging::LogValue::of_unsigned(chains.gap_buffer.size()),
                 logging::LogValue::of_unsigned(chains.lane_count()), logging::LogValue::of_unsigned(0)});
}

// Puts each signal on its channel, in order; a closed channel drops its request.
void release_gated(std::vector<GatedSignal>& gated) {
  for (GatedSignal& signal : gated) {
    std::visit([](auto& g) { (void)g.channel.send(std::move(g.request)); }, signal);
  }
}

}  // namespace

std::expected<void, yelb::YelbError> encode_chains_blob(const types::FriendshipChains& chains,
                                                        yelb::DeviceVault& vault) {
  auto blob = types::encode_friendship_chains(chains);
  // An encoding failure returns before the vault is touched, so the blob stored earlier stays as
  // it was.
  if (!blob) return std::unexpected(yelb::YelbError::vault("chains encode: " + blob.error()));
  // The limit itself passes quietly: 524,288 bytes logs nothing, 524,289 does. The store goes on
  // either way.
  if (blob->size() > kChainsBlobLogBytes) log_large_blob(chains, blob->size());
  return vault.put(storage::entry_key(storage::entry_names::chains, chains.friendship_id), *blob);
}

namespace {

// Stores one friendship's newest snapshot and, once it is on disk, releases its signals.
void serve_chains_entry(ChainsEntry& e, ChainsWriterStart& start) {
  std::expected<void, yelb::YelbError> stored;
  try {
    stored = encode_chains_blob(e.chains, *e.vault);
  } catch (const std::exception& ex) {
    // A store that throws becomes an ordinary failure here, so its signals are withheld and the
    // batch goes on with the next friendship.
    stored = std::unexpected(yelb::YelbError::vault(std::string("chains persist: ") + ex.what()));
  }
  if (stored) {
    if (start.services->clear_persist_failing()) {
      logging::info("STORAGE: recovered \u2014 a chains persist succeeded after an earlier failure");
    }
    (void)start.stored.send(ChainsStored{e.chains.friendship_id, e.chains.change_counter});
    // Must stay after the store: a frame sent first could promise a peer a chain state that a
    // crash would then lose. An exception from a channel leaves this function and ends the writer.
    release_gated(e.signals);
  } else {
    logging::info("STORAGE CRITICAL: chains persist failed \u2014 withholding {} gated signal(s) (ACK/transmit): {}",
                  {logging::LogValue::of_unsigned(e.signals.size()),
                   logging::LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    if (e.chains.group) {
      logging::info("MOLECULE: chains persist failed for {}: {}",
                    {logging::LogValue::of_text(friendship_label(e.chains.friendship_id)),
                     logging::LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
    }
    start.services->raise_persist_failing();
  }
  // The snapshot, its vault share and any signal withheld go with the entry.
}

// The writer ends: what it had not stored goes back to the UI thread, each
// under a ticket of its own taken before the batch's tickets go.
void hand_back_chains(ChainsWriterStart& start, std::vector<ChainsEntry> unserved, std::string_view why) {
  // Unserved entries are gathered ahead of queued requests. If both hold one friendship, say with
  // change counters 7 and 8, posting them again keeps that order and 8 is the snapshot that
  // remains.
  std::vector<ChainsPersistRequest> back;
  for (ChainsEntry& e : unserved) {
    if (!start.durable) break;
    // The old tickets still sit in the caller's batch at this point, so the durable-write count
    // does not dip between the old ticket and the new one.
    back.push_back({std::move(e.chains), std::move(e.vault), std::move(e.signals), base::DurableWrites::raise(start.durable)});
  }
  // Closing makes later sends fail, which is how the slot learns of the death. What was still
  // queued comes back with its original tickets.
  for (ChainsPersistRequest& r : start.requests.close()) back.push_back(std::move(r));
  logging::log_record(logging::Level::error,
                      "STORAGE CRITICAL: chains persist writer died ({}) \u2014 {} request(s) handed back to be posted "
                      "again",
                      {logging::LogValue::of_text(std::string(why)), logging::LogValue::of_unsigned(back.size())});
  if (!start.handed_back) return;
  for (ChainsPersistRequest& r : back) (void)start.handed_back->send(std::move(r));
}

}  // namespace

void chains_persist_writer(ChainsWriterStart start) {
  while (auto first = start.requests.recv()) {
    CoalescedBatch<ChainsEntry> batch;
    const auto add = [&](ChainsPersistRequest r) {
      batch.add(ChainsEntry{std::move(r.chains), std::move(r.vault), std::move(r.gated)}, std::move(r.ticket));
    };
    add(std::move(*first));
    while (auto more = start.requests.try_recv()) add(std::move(*more));
    // Counts the entries fully served, so on a throw it still points at the entry in hand. With
    // three entries and a throw in the second, it is 1 and the unserved part begins at index 2.
    std::size_t served = 0;
    try {
      for (; served < batch.entries.size(); ++served) serve_chains_entry(batch.entries[served], start);
    } catch (const std::exception& ex) {
      // Outside a store (a release that threw): the entry in hand was stored.
      std::vector<ChainsEntry> unserved(std::make_move_iterator(batch.entries.begin() + static_cast<std::ptrdiff_t>(served) + 1),
                                        std::make_move_iterator(batch.entries.end()));
      hand_back_chains(start, std::move(unserved), ex.what());
      return;
    }
    // The tickets go with the batch: the count falls by the requests taken.
  }
}

namespace {

std::pair<base::Sender<ChainsStored>, base::Receiver<ChainsStored>> chains_stored_channel() {
  return base::channel<ChainsStored>();
}

}  // namespace

ChainsWriterSlot::ChainsWriterSlot() : ChainsWriterSlot(chains_stored_channel()) {}

ChainsWriterSlot::ChainsWriterSlot(std::pair<base::Sender<ChainsStored>, base::Receiver<ChainsStored>> stored)
    : ChainsWriterSlot(std::move(stored), base::channel<ChainsPersistRequest>()) {}

ChainsWriterSlot::ChainsWriterSlot(
    std::pair<base::Sender<ChainsStored>, base::Receiver<ChainsStored>> stored,
    std::pair<base::Sender<ChainsPersistRequest>, base::Receiver<ChainsPersistRequest>> handed_back)
    : stored_tx_(std::move(stored.first)),
      stored_rx_(std::move(stored.second)),
      handed_back_tx_(std::move(handed_back.first)),
      handed_back_rx_(std::move(handed_back.second)) {}

void ChainsWriterSlot::start(const std::shared_ptr<services::Services>& services,
                             const std::shared_ptr<base::DurableWrites>& durable) {
  // Assigning to a std::thread that is still joinable terminates the process, so the previous one
  // is joined first. The join also means a dying writer has finished handing back before revive
  // drains that channel.
  stop();
  auto [tx, rx] = base::channel<ChainsPersistRequest>();
  requests_.emplace(std::move(tx));
  thread_ = std::thread(chains_persist_writer,
                        ChainsWriterStart{std::move(rx), stored_tx_, services, durable, handed_back_tx_});
}

bool ChainsWriterSlot::revive(const std::shared_ptr<services::Services>& services,
                              const std::shared_ptr<base::DurableWrites>& durable) {
  if (requests_ && !requests_->is_closed()) return true;
  if (requests_) {
    logging::log_record(logging::Level::error,
                        "STORAGE CRITICAL: chains persist writer was DEAD \u2014 starting a new one and posting again");
  }
  start(services, durable);
  // Old requests enter the new queue ahead of the caller's, so a newer snapshot of the same
  // friendship still comes last and wins.
  while (auto back = handed_back_rx_.try_recv()) {
    if (!requests_->send(std::move(*back))) return false;
  }
  return true;
}

bool ChainsWriterSlot::post(ChainsPersistRequest request, const std::shared_ptr<services::Services>& services,
                            const std::shared_ptr<base::DurableWrites>& durable) {
  if (!revive(services, durable)) return false;
  // A failed send gives the request back in its error, so the retry below sends that and not the
  // moved-from parameter.
  auto sent = requests_->send(std::move(request));
  if (sent) return true;
  // Gone between the check and the send: once more with a new writer.
  if (!revive(services, durable)) return false;
  return requests_->send(std::move(sent.error())).has_value();
}

void ChainsWriterSlot::revive_if_handed_back(const std::shared_ptr<services::Services>& services,
                                             const std::shared_ptr<base::DurableWrites>& durable) {
  // Before the first post there is no sender, so this does not start a thread for an unused
  // writer.
  if (requests_ && requests_->is_closed()) (void)revive(services, durable);
}

std::vector<ChainsStored> ChainsWriterSlot::take_stored() {
  std::vector<ChainsStored> out;
  while (auto s = stored_rx_.try_recv()) out.push_back(*s);
  return out;
}

void ChainsWriterSlot::stop() {
  // The sender must go before the join: recv keeps waiting while a sender lives, and joining first
  // would hang.
  requests_.reset();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qorvat::app
