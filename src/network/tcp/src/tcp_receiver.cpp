/*
 * Accepts connections, reads one document of declared length from each and hands it to the
 * ceremony handler. accept() takes a socket and re-arms itself; admit() decides on the slot and
 * starts a Connection, which goes from on_prefix() through read_more() and on_body() to finish(),
 * or leaves by fail(). Both ways meet in end(), which gives the slot back. Pending handlers hold
 * the connection and the connection holds its receiver, while the receiver keeps only weak
 * pointers. The counters, the connection list and the refusal log have no lock, so all of this
 * must run on one thread.
 */
#include "qorvat/network/tcp/tcp_receiver.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <boost/asio/read.hpp>

#include "base/close_on_exec.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/status/transfer_dispatch.hpp"
#include "qorvat/network/tcp/tcp_send.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/value.hpp"

namespace qorvat::network::tcp {

namespace {

using boost::asio::ip::tcp;
using logging::LogValue;

// Bytes asked of the socket per read once the body comes, and the first room
// made for the body; the room then doubles with what arrived.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;
constexpr std::size_t kFirstRoom = std::size_t{256} << 10;

// A byte buffer that grows without zero-filling; a large one moves by realloc,
// which remaps its pages instead of copying them.
class GrowBuffer {
 public:
  std::uint8_t* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  base::ByteView view() const { return base::ByteView(data_.get(), size_); }
  // Room for `n` bytes in all; false when the memory is not there.
  bool reserve(std::size_t n) {
    if (n <= capacity_) return true;
    void* p = std::realloc(data_.get(), n);
    // A failed realloc leaves the old block intact and still owned here.
    if (!p) return false;
    (void)data_.release();
    // realloc has already freed or reused the old block, so the old pointer is let go without a
    // free before the new one is taken.
    data_.reset(static_cast<std::uint8_t*>(p));
    capacity_ = n;
    return true;
  }
  // Clamped to the room there is, so view() cannot run past the allocation; bytes below the new
  // size may still be unwritten.
  void set_size(std::size_t n) { size_ = std::min(n, capacity_); }
  void clear() {
    data_.reset();
    size_ = capacity_ = 0;
  }

 private:
  // The memory comes from realloc, so it must go back through free, not delete.
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

using logging::info;

LogValue addr(const SocketAddr& a) { return LogValue::of_addr(a.to_log()); }

// Ports are left out, so two connections from one address count together.
bool same_ip(const SocketAddr& a, const SocketAddr& b) { return a.ip.normalized() == b.ip.normalized(); }

// One ceremony frame type, found by its section name. unknown_signer is both the text of the line
// and the kind the refusal log counts it under.
struct CeremonyRow {
  std::string_view section;
  std::string_view unknown_signer;  // peer, then the key's 16 digits
  std::string_view received;
};

constexpr CeremonyRow kCeremony[] = {
    {"clutch_offer", "TCP: ClutchOffer REJECTED from {} - sender not in contacts (pubkey: {})",
     "Status: Received ClutchOffer via TCP (QXD verified)"},
    {"clutch_kem_response", "TCP: ClutchKemResponse REJECTED from {} - sender not in contacts (pubkey: {})",
     "Status: Received ClutchKemResponse via TCP (QXD verified)"},
    {"clutch_complete", "TCP: ClutchComplete REJECTED from {} - sender not in contacts (pubkey: {})",
     "Status: Received ClutchComplete via TCP (QXD verified)"},
};

// "[82, 195, 133, 60]".
std::string byte_list(base::ByteView b) {
  std::string out = "[";
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(b[i]);
  }
  return out + "]";
}

}  // namespace

std::expected<std::uint64_t, std::string> tcp_document_length(std::span<const std::uint8_t, kTcpPrefix> prefix) {
  const base::ByteView p(prefix.data(), prefix.size());
  if (!std::equal(qxd::qxd_magic, qxd::qxd_magic + 4, p.begin())) return std::unexpected("Invalid QXD magic number");
  std::size_t pos = 4;
  static constexpr std::string_view kFirst[] = {"version", "backward compat", "header length"};
  // These three need only parse; their contents are dropped. pos carries on from one value to the
  // next.
  for (std::string_view what : kFirst) {
    auto v = qxd::QxdType::parse(p, pos);
    if (!v) return std::unexpected(base::format("TCP recv: Failed to parse {}: {}", what, v.error().display()));
  }
  auto l = qxd::QxdType::parse(p, pos);
  if (!l) return std::unexpected(base::format("TCP recv: Failed to parse L field: {}", l.error().display()));
  // The kind is checked as well as the payload type, so a counted value of another kind is not
  // taken for the length.
  const auto* counted = l->kind() == qxd::Kind::l ? l->get_if<qxd::Counted>() : nullptr;
  if (!counted) return std::unexpected("TCP recv: Expected L for file length, got " + l->debug_string());
  // Exactly 64 MiB still passes, and so does zero. This bounds the buffer and the deadline
  // arithmetic that follow.
  if (counted->value > kMaxTcpDocument) {
    return std::unexpected(base::format("QXD file too large: {} bytes", counted->value));
  }
  return counted->value;
}

// Multiplies before dividing to keep the milliseconds: 1 MiB gives 1,048,576 * 1000 / 131,072 =
// 8000 ms, so 13 s in all, and the 64 MiB limit gives 517 s.
std::chrono::milliseconds tcp_document_deadline(std::uint64_t length) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(kTcpFirstBytesDeadline) +
         std::chrono::milliseconds(length * 1000 / kTcpMinBytesPerSecond);
}

void handle_tcp_document(status::StatusSender& status, const status::FrameGate& gate, base::ByteView doc,
                         const SocketAddr& from, base::Clock::Monotonic now, std::int64_t now_ticks,
                         logging::RefusalLog* refusals) {
  // Without a refusal log every line is written. The key is the normalized address without its
  // port, so reconnecting from another port does not count as a new source.
  const auto write = [&](std::string_view what) {
    return !refusals || refusals->admit(what, from.ip.normalized().to_text(), now);
  };
  // The size is tested first because the comparison reads four bytes.
  if (doc.size() < 4 || !std::equal(qxd::qxd_magic, qxd::qxd_magic + 4, doc.begin())) {
    if (!write("Status: TCP payload is not QXD format")) return;
    info("Status: TCP payload is not QXD format (len={}, magic={})",
         {LogValue::of_unsigned(doc.size()), LogValue::of_text(byte_list(doc.first(std::min<std::size_t>(4, doc.size()))))});
    return;
  }
  // Asked before the header and ceremony parsers run, so a frame refused here costs neither.
  if (status::refused_before_parse(doc, gate, from, now,
                                   "TCP: CLUTCH message REJECTED before parse - sender not in contacts (pubkey: {})",
                                   refusals)) {
    return;
  }
  auto header = qxd::QxdHeader::parse(doc);
  // Only the first section in the table counts. A header that does not parse, or an empty table,
  // matches no row and ends at the last line of this function.
  const std::string_view section = header && !header->toc.empty() ? std::string_view(header->toc.front().name) : "";
  for (const CeremonyRow& row : kCeremony) {
    if (row.section != section) continue;
    const status::FrameEventBuilder build = status::frame_event_builder(row.section);
    std::optional<status::StatusUpdate> event = build ? build(doc, from) : std::nullopt;
    // A known section whose builder gives no event is logged below just like an unknown section.
    if (!event) break;
    const auto signer = status::frame_event_signer(*event);
    const auto named = qxd::read_signer_pubkey(doc);
    // The signer in the event must be the key the document names; otherwise the gate could have
    // judged one key and the event carry another.
    if (!signer || !named || *signer != *named) {
      if (!write(row.unknown_signer)) return;
      info(row.unknown_signer,
           {addr(from), LogValue::of_text(status::signer_key_text(signer.value_or(status::Key32{})))});
      return;
    }
    // Comes after the signer check and before the event goes out: unless the outcome counts as
    // posted, there is no event and no received line.
    if (!status::posted(status::take_frame(gate, doc, *signer, now_ticks, now))) return;
    info(row.received);
    status::send_wake_event(status, std::move(*event));
    return;
  }
  if (write("Status: Failed to parse TCP QXD as CLUTCH message")) info("Status: Failed to parse TCP QXD as CLUTCH message");
}

// One accepted connection: the prefix, then the body in chunks as it arrives,
// all within one deadline.
class TcpReceiver::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<TcpReceiver> owner, tcp::socket socket, const SocketAddr& peer)
      : owner_(std::move(owner)), socket_(std::move(socket)), peer_(peer) {}

  // Needs a shared_ptr owner already in place, for shared_from_this(). The slot is counted first
  // because even the out-of-memory exit runs through end(), which takes it back.
  void start() {
    ++owner_->open_;
    // The start counts as an arrival, so a new connection has a full second before it can be
    // displaced.
    started_ = last_bytes_ = now();
    timer_ = owner_->timers_.start(kTcpFirstBytesDeadline, [self = shared_from_this()] {
      self->fail(base::format("no frame start within {} s", kTcpFirstBytesDeadline.count()));
    });
    if (!buffer_.reserve(kTcpPrefix)) return fail("out of memory");
    buffer_.set_size(kTcpPrefix);
    // Completes only with all 64 bytes or an error, so a peer that closes earlier ends as failed.
    boost::asio::async_read(socket_, boost::asio::buffer(buffer_.data(), kTcpPrefix),
                            [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                              self->on_prefix(ec);
                            });
  }

  // Capacity, not size: the memory taken, even where nothing has arrived yet.
  std::size_t held() const { return buffer_.capacity(); }
  bool done() const { return done_; }
  const SocketAddr& peer() const { return peer_; }
  base::Clock::Monotonic last_bytes() const { return last_bytes_; }

  // Ends the connection as failed ("Status: TCP recv error: {}").
  void fail(const std::string& text) {
    // The deadline, close(), a displacement and a read error can all lead here; only the first may
    // end the connection, or its slot would be given back twice.
    if (done_) return;
    if (owner_->note("Status: TCP recv error", peer_)) info("Status: TCP recv error: {}", {LogValue::of_text(text)});
    end();
  }

 private:
  void on_prefix(const boost::system::error_code& ec) {
    if (done_) return;
    if (ec) return fail(ec.message());
    last_bytes_ = now();
    auto length = tcp_document_length(std::span<const std::uint8_t, kTcpPrefix>(buffer_.data(), kTcpPrefix));
    if (!length) return fail(length.error());
    length_ = *length;
    timer_->cancel();
    const auto whole = tcp_document_deadline(length_);
    // Time spent on the prefix counts: a 1 MiB document has 13 s, so a prefix that took 2 s leaves
    // 11 s. The clamp keeps the wait from going negative.
    const auto left = std::max<std::chrono::nanoseconds>(whole - (now() - started_), std::chrono::nanoseconds(0));
    timer_ = owner_->timers_.start(left, [self = shared_from_this(), whole] {
      self->fail(base::format("no whole document within {} s", whole.count() / 1000));
    });
    // The prefix already holds the whole document, and bytes past the declared length are cut off.
    // Lengths from 0 to 64 end here, so read_more() is entered only with bytes still to come.
    if (length_ <= kTcpPrefix) {
      buffer_.set_size(static_cast<std::size_t>(length_));
      return finish();
    }
    read_more();
  }

  void read_more() {
    const std::size_t have = buffer_.size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, length_ - have));
    // No read is pending here, so the block may move. For a 1 MiB document the first call finds a
    // capacity of 64, makes room for 256 KiB and asks for 262,144 - 64 = 262,080 bytes.
    if (buffer_.capacity() < have + want) {
      // Grows with what arrived, never past the declared length.
      const std::size_t room = std::max(kFirstRoom, 2 * buffer_.capacity());
      if (!buffer_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length_, room)))) {
        return fail("out of memory");
      }
    }
    // Never zero, since the room now exceeds what is held; an empty read would complete without
    // progress.
    const std::size_t n = std::min(want, buffer_.capacity() - have);
    // Takes whatever has come instead of waiting for n bytes, so last_bytes_ moves with each
    // arrival and a slow but active peer does not look idle.
    socket_.async_read_some(boost::asio::buffer(buffer_.data() + have, n),
                            [self = shared_from_this(), have](const boost::system::error_code& ec, std::size_t got) {
                              self->on_body(ec, have, got);
                            });
  }

  void on_body(const boost::system::error_code& ec, std::size_t have, std::size_t n) {
    if (done_) return;
    buffer_.set_size(have + n);
    if (n > 0) last_bytes_ = now();
    // A peer that closes before the declared length shows up here as an end-of-file error, and the
    // partial document is dropped.
    if (ec) return fail(ec.message());
    if (buffer_.size() < length_) return read_more();
    finish();
  }

  void finish() {
    if (owner_->note("Status: Received via TCP", peer_)) {
      info("Status: Received {} bytes via TCP from {}", {LogValue::of_unsigned(length_), addr(peer_)});
    }
    base::Clock& clock = owner_->timers_.clock();
    // Works on a view of buffer_, so end() may free it only after this returns.
    handle_tcp_document(owner_->status_, owner_->gate_.gate(), buffer_.view(), peer_, clock.monotonic_now(),
                        qxd::OrvenTime::now(clock), &owner_->refusals_);
    end();
  }

  void end() {
    // Set first, so that a read handler run after the close returns at once. The socket is closed
    // before the buffer is freed because a pending read points into it.
    done_ = true;
    if (timer_) timer_->cancel();
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    --owner_->open_;
    ++owner_->ended_;
    buffer_.clear();
  }

  base::Clock::Monotonic now() const { return owner_->timers_.clock().monotonic_now(); }

  // Keeps the receiver, with its gate and refusal log, alive while a connection is being read,
  // even if its other holders let go.
  std::shared_ptr<TcpReceiver> owner_;
  tcp::socket socket_;
  base::Clock::Monotonic started_{};
  // admit() compares these to find the connection that has been idle longest.
  base::Clock::Monotonic last_bytes_{};
  SocketAddr peer_;
  std::shared_ptr<timer::Timer> timer_;
  GrowBuffer buffer_;
  std::uint64_t length_ = 0;
  bool done_ = false;
};

TcpReceiver::TcpReceiver(tcp::acceptor acceptor, status::GateTables gate,
                         status::StatusSender status, timer::Timers& timers)
    : acceptor_(std::move(acceptor)), gate_(std::move(gate)), status_(std::move(status)), timers_(timers) {}

std::shared_ptr<TcpReceiver> TcpReceiver::spawn(boost::asio::io_context&, tcp::acceptor acceptor,
                                                status::GateTables gate,
                                                status::StatusSender status, timer::Timers& timers) {
  auto receiver = std::make_shared<TcpReceiver>(std::move(acceptor), std::move(gate), std::move(status), timers);
  info("Status: TCP receiver task started");
  // Not done in the constructor, because shared_from_this() works only once make_shared has
  // returned.
  receiver->accept();
  return receiver;
}

std::shared_ptr<TcpReceiver> tcp_receiver_task(boost::asio::io_context& io, tcp::acceptor acceptor,
                                               status::GateTables gate,
                                               status::StatusSender status, timer::Timers& timers) {
  return TcpReceiver::spawn(io, std::move(acceptor), std::move(gate), std::move(status), timers);
}

SocketAddr TcpReceiver::local_addr() const {
  boost::system::error_code ec;
  return from_tcp_endpoint(acceptor_.local_endpoint(ec));
}

std::size_t TcpReceiver::held_bytes() const {
  std::size_t n = 0;
  for (const auto& weak : connections_) {
    // An ended connection that is still listed adds nothing, as end() emptied its buffer.
    if (auto c = weak.lock()) n += c->held();
  }
  return n;
}

void TcpReceiver::close() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  for (auto& weak : connections_) {
    // fail() leaves connections_ itself alone, so the loop's iterators stay valid.
    if (auto c = weak.lock()) c->fail("receiver closed");
  }
  connections_.clear();
}

void TcpReceiver::accept() {
  acceptor_.async_accept([self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
    // The second test catches an accept that had succeeded but whose handler was still queued when
    // close() ran; its socket closes on destruction.
    if (ec == boost::asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (ec) {
      info("Status: TCP accept error: {}", {LogValue::of_text(ec.message())});
      self->accept();
      return;
    }
    // The flag belongs to each descriptor and is not inherited from the listening one.
    base::set_close_on_exec(socket.native_handle());
    boost::system::error_code peer_ec;
    // The error_code form does not throw when the peer has already gone.
    const SocketAddr peer = from_tcp_endpoint(socket.remote_endpoint(peer_ec));
    if (self->note("Status: TCP connection", peer)) info("Status: TCP connection from {}", {addr(peer)});
    self->admit(std::move(socket), peer);
    self->accept();
  });
}

// A false answer only holds the line back; the connection is treated the same either way.
bool TcpReceiver::note(std::string_view what, const SocketAddr& peer) {
  return refusals_.admit(what, peer.ip.normalized().to_text(), timers_.clock().monotonic_now());
}

void TcpReceiver::admit(tcp::socket socket, const SocketAddr& peer) {
  // Ended connections must not count against their source. The loop below also relies on this,
  // using what lock() returns without a null check.
  std::erase_if(connections_, [](const auto& w) {
    auto c = w.lock();
    return !c || c->done();
  });
  std::size_t from_source = 0;
  std::shared_ptr<Connection> idlest;
  for (const auto& weak : connections_) {
    auto c = weak.lock();
    if (same_ip(c->peer(), peer)) ++from_source;
    if (!idlest || c->last_bytes() < idlest->last_bytes()) idlest = c;
  }
  // Holds the socket by reference, so it must be called before the socket moves into a Connection.
  auto refuse = [&](std::string_view why) {
    if (note("Status: TCP connection refused", peer)) {
      info("Status: TCP connection from {} refused - {}", {addr(peer), LogValue::of_text(std::string(why))});
    }
    boost::system::error_code ignored;
    socket.close(ignored);
  };
  if (from_source >= kMaxTcpConnectionsPerSource) {
    return refuse(base::format("{} connections from its address are being read", from_source));
  }
  if (open_ >= kMaxTcpConnections) {
    const auto now = timers_.clock().monotonic_now();
    // With all eight slots taken, a source that already has one is refused. A source with none
    // gets the idlest slot if that connection has received nothing for 1 s or more; at 0.9 s it is
    // refused too.
    if (from_source > 0 || !idlest || now - idlest->last_bytes() < kTcpIdleBeforeDisplaced) {
      return refuse(base::format("{} connections are being read", open_));
    }
    if (note("Status: TCP slot given", peer)) {
      info("Status: TCP connection from {} gives its slot to {}", {addr(idlest->peer()), addr(peer)});
    }
    // Ends that connection at once, so open_ falls from 8 to 7 before start() raises it again.
    idlest->fail("displaced while idle");
  }
  auto c = std::make_shared<Connection>(shared_from_this(), std::move(socket), peer);
  connections_.push_back(c);
  c->start();
}

}  // namespace qorvat::network::tcp
