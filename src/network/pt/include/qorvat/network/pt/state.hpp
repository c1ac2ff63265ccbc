#pragma once
// The transfer layer's whole state: the record the network thread keeps behind
// one mutex, shared by the command loop and the receive task. Operations take it
// with the lock held, read the instant from its clock and jitter from its random
// seam, and return the bytes to send; callers send after releasing the lock.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "logging/refusal_log.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/pt/chunked_payload.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::pt {

using Instant = base::Clock::Monotonic;
using Duration = std::chrono::nanoseconds;

// A fixed number of bits, clear at the start.
class BitVector {
 public:
  BitVector() = default;
  explicit BitVector(std::uint32_t bits) : bits_(bits), words_((std::size_t{bits} + 63) / 64, 0) {}
  std::uint32_t size() const { return bits_; }
  bool test(std::uint32_t i) const { return i < bits_ && ((words_[i / 64] >> (i % 64)) & 1u); }
  void set(std::uint32_t i) {
    if (i < bits_) words_[i / 64] |= std::uint64_t{1} << (i % 64);
  }

 private:
  std::uint32_t bits_ = 0;
  std::vector<std::uint64_t> words_;
};

// A window: the recipient's device key when the send names one, else the peer's
// address with an IPv4-mapped address read as IPv4. The two kinds never compare equal.
struct WindowKey {
  std::variant<Key32, SocketAddr> key;

  static WindowKey of(const SocketAddr& peer, const std::optional<Key32>& device_key);
  // "device 1a2b3c4d" or the address text.
  std::string text() const;
  friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

struct InFlightPacket {
  std::uint32_t index = 0;
  Instant sent;
};

// The packets of a transfer sent and not yet acknowledged, each with the instant
// it was last sent. A packet is in flight at most once; taking one out, by its
// acknowledgement or for a resend, costs the same however many are in flight.
class InFlight {
 public:
  InFlight() = default;
  explicit InFlight(std::uint32_t count) : sent_(count), live_(count, 0) {}

  // Packet `index` (below the count) went out at `now`, for the first time or again.
  void add(std::uint32_t index, Instant now);
  // Takes the packet out; the instant it was last sent, or none when it was not in flight.
  std::optional<Instant> remove(std::uint32_t index);
  bool contains(std::uint32_t index) const { return index < live_.size() && live_[index]; }
  std::size_t size() const { return live_count_; }
  // Takes out every packet last sent at least `age` before `now`, oldest first.
  std::vector<std::uint32_t> take_older(Instant now, Duration age);

 private:
  // Sends in order; an entry whose packet was since acknowledged or sent again is stale.
  std::deque<InFlightPacket> order_;
  std::vector<Instant> sent_;
  std::vector<std::uint8_t> live_;
  std::size_t live_count_ = 0;
};

enum class OutboundState : std::uint8_t { spec = 0, data = 1, all_acked = 2, done = 3, failed = 4 };

struct OutboundTransfer {
  base::Bytes payload;
  BitVector ack_bits;
  Hash32 hash{};
  DataToken token{};  // data_token(hash)
  std::uint32_t count = 0;
  std::uint32_t next_index = 0;
  std::uint32_t acked = 0;
  std::uint16_t packet_size = kPacketSize;
  InFlight in_flight;
  base::Bytes fallback_payload;
  Duration srtt = std::chrono::milliseconds(100);
  Duration rttvar = std::chrono::milliseconds(50);
  Duration rto = std::chrono::milliseconds(300);
  bool rtt_sampled = false;
  Instant last_progress;
  Instant started;
  Instant last_spec_sent;
  Duration spec_delay = std::chrono::milliseconds(200);
  SocketAddr peer;
  std::optional<SocketAddr> path;
  std::uint64_t number = 0;
  float factor = 2.0f;
  float loss = 100.0f;
  std::uint32_t burst_credit = 256;
  float carry = 0.0f;
  bool burst_pending = true;
  std::uint32_t timeout_passes = 0;
  std::uint32_t retransmits = 0;
  std::uint32_t spec_attempts = 0;
  bool spec_sent = false;
  bool spec_acked = false;
  bool tcp_fallback_done = false;
  bool relay_tried = false;
  std::optional<Key32> device_key;
  std::optional<Key32> tag;
  OutboundState state = OutboundState::spec;
  std::uint8_t letter = kFirstLetter;

  // Bytes of packet `index` (shorter for the last; empty when it starts past the end).
  base::ByteView packet(std::uint32_t index) const;
};

enum class InboundState : std::uint8_t { receiving = 1, failed = 4 };

// Where a datagram came from: its source address and, for a frame the relay
// brought (source 0.0.0.0:0), the device key that signed its envelope.
struct Source {
  SocketAddr addr;
  std::optional<Key32> relayed_by;

  Source(const SocketAddr& a, std::optional<Key32> relayed = std::nullopt) : addr(a), relayed_by(relayed) {}
};

struct InboundTransfer {
  ChunkedPayload buffer;
  BitVector received_bits;
  Hash32 hash{};
  std::uint32_t count = 0;
  std::uint32_t total = 0;
  std::uint32_t received = 0;
  std::uint16_t packet_size = 0;
  Instant last_activity;
  Instant started;
  // Where the verified announcement came from: DATA is taken from there only.
  SocketAddr sender;
  std::optional<Key32> relayed_by;
  // The contact's key that signed the announcement.
  Key32 signer{};
  DataToken token{};  // data_token(hash): DATA without it is not this transfer's
  // The newest creation time (e6 ticks) of a packet the signer signed that
  // reached this transfer (its announcement, a repeat, a ping): a move needs a
  // newer one, so a captured packet replayed from elsewhere moves nothing.
  std::int64_t signed_at = 0;
  std::uint32_t duplicates = 0;
  InboundState state = InboundState::receiving;
  std::uint8_t letter = 0;
  // BLAKE3 of the whole payload, once complete and checked: a complete buffer
  // never changes, so a mismatch is not hashed again for every later DATA.
  std::optional<Hash32> computed;

  bool complete() const { return received == count; }
  // Whether `source` is where this transfer's packets come from now.
  bool from(const Source& source) const {
    return same_socket_addr(sender, source.addr) && relayed_by == source.relayed_by;
  }
};

// How far a signed packet's creation time may be from ours for it to move a
// transfer to the address it came from.
inline constexpr std::chrono::seconds kMoveWindow{120};

// Undelivered inbound transfers one signing key may hold, and all together.
inline constexpr std::size_t kMaxInboundPerKey = 64;
inline constexpr std::size_t kMaxInboundTransfers = 1024;

// The inbound transfers not yet delivered, in the order they were registered,
// with indexes by source and stream letter, by hash and by signing key, and the
// running sum of their announced sizes. A transfer's source, letter, hash, total
// and signer change only through the table.
class InboundTable {
  using List = std::list<InboundTransfer>;

 public:
  using iterator = List::iterator;
  using const_iterator = List::const_iterator;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  InboundTransfer& front() { return items_.front(); }
  const InboundTransfer& front() const { return items_.front(); }
  // The i-th in registration order (walks the list).
  InboundTransfer& operator[](std::size_t i) { return *std::next(items_.begin(), static_cast<std::ptrdiff_t>(i)); }
  const InboundTransfer& operator[](std::size_t i) const {
    return *std::next(items_.begin(), static_cast<std::ptrdiff_t>(i));
  }

  iterator add(InboundTransfer transfer);
  void clear() { erase_if([](const InboundTransfer&) { return true; }); }
  iterator erase(iterator it);
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    std::size_t n = 0;
    for (auto it = items_.begin(); it != items_.end();) {
      if (pred(std::as_const(*it))) {
        it = erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }
  // Re-keys a transfer under the source its packets come from now.
  void move_source(iterator it, const Source& to);

  // The transfers whose packets come from `from` (IPv4-mapped read as IPv4) with
  // this letter, in no particular order.
  std::vector<iterator> of_stream(const Source& from, std::uint8_t letter);
  // The transfer `signer` announced with this letter and hash, whatever its source and state.
  std::optional<iterator> find(std::uint8_t letter, const Hash32& hash, const Key32& signer);

  // The sum of the announced sizes of the transfers held.
  std::uint64_t held_bytes() const { return held_bytes_; }
  // Transfers held whose announcement `key` signed.
  std::size_t held_for(const Key32& key) const;

 private:
  struct StreamKey {
    SocketAddr sender;  // normalized
    std::optional<Key32> relayed_by;
    std::uint8_t letter = 0;
    friend bool operator==(const StreamKey&, const StreamKey&) = default;
  };
  struct StreamKeyHash {
    std::size_t operator()(const StreamKey& k) const noexcept;
  };
  struct Word0Hash {  // keys and hashes are already spread
    std::size_t operator()(const Key32& k) const noexcept;
  };

  List items_;
  std::unordered_multimap<StreamKey, iterator, StreamKeyHash> by_stream_;
  std::unordered_multimap<Hash32, iterator, Word0Hash> by_hash_;
  std::unordered_map<Key32, std::size_t, Word0Hash> per_key_;
  std::uint64_t held_bytes_ = 0;

  static StreamKey key_of(const InboundTransfer& t) { return StreamKey{t.sender.normalized(), t.relayed_by, t.letter}; }
  template <class Map, class K>
  static void unlink(Map& map, const K& key, iterator it) {
    auto [b, e] = map.equal_range(key);
    for (; b != e; ++b) {
      if (b->second == it) {
        map.erase(b);
        return;
      }
    }
  }
};

struct SinglePacket {
  base::Bytes payload;
  Duration backoff = std::chrono::seconds(1);
  std::optional<Instant> sent_at;
  SocketAddr peer;
  std::optional<SocketAddr> path;
  Hash32 hash{};
  std::uint32_t retries = 0;
  std::optional<Key32> device_key;
  bool in_flight = false;
};

struct QueuedSend {
  base::Bytes payload;
  SocketAddr peer;
  std::optional<SocketAddr> path;
  std::optional<Key32> device_key;
  std::optional<Key32> tag;
};

struct RelaySend {
  base::Bytes payload;
  Key32 device_key{};
};

// One step of the timer pass, carried out in order: the datagram by UDP to the
// destination, and, when present, the whole payload over TCP and through the relay.
struct SendAction {
  base::Bytes datagram;
  std::optional<base::Bytes> tcp_payload;
  std::optional<RelaySend> relay;
  SocketAddr destination;
};

// 64 random bits; jitter takes the top 53 as a fraction in [0, 1).
using RandomU64 = std::function<std::uint64_t()>;
// The default: the thread's random source (primitives::draw_random).
std::uint64_t draw_random_u64();

struct PtState {
  explicit PtState(primitives::Ed25519KeyPair keys, base::Clock& clock = base::system_clock(),
                   RandomU64 random = draw_random_u64);

  std::vector<OutboundTransfer> outbound;
  InboundTable inbound;
  std::vector<SinglePacket> single_packets;
  std::vector<std::pair<WindowKey, std::uint8_t>> stream_letters;
  std::deque<QueuedSend> queue;
  Duration timeout = std::chrono::seconds(30);
  std::vector<WindowKey> window_full_logged;
  primitives::Ed25519KeyPair device_keys;
  std::uint64_t next_transfer_number = 0;
  // Refused announcements: each kind written once per source address a minute.
  logging::RefusalLog refusals;

  base::Clock* clock;
  RandomU64 random;

  Instant now() const { return clock->monotonic_now(); }
  // Whether a refusal of this kind from `from` is to be written now.
  bool admit_refusal(std::string_view what, const SocketAddr& from) {
    return refusals.admit(what, from.ip.normalized().to_text(), now());
  }
  // u in [0, 1): the top 53 bits of a 64-bit draw times 2^-53.
  double unit_draw();
};

// The state behind its one mutex, shared by the command loop and the receive
// task. Each step runs with the lock held and returns what must be sent; the lock
// is never held across a send.
class SharedPtState {
 public:
  template <class... Args>
  explicit SharedPtState(Args&&... args) : state_(std::forward<Args>(args)...) {}

  template <class F>
  decltype(auto) with(F&& step) {
    std::lock_guard lock(mu_);
    return std::forward<F>(step)(state_);
  }

 private:
  std::mutex mu_;
  PtState state_;
};

}  // namespace qorvat::network::pt
