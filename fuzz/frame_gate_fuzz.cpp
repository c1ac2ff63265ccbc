// The frame gate's sender-class table on a device's whole receive path: frames
// of every kind in the table (and of names it lacks) from a sibling, a friend,
// a group member and strangers, fresh, repeated or written far from our
// clock. Properties: a frame is acknowledged or posted only when its sender's
// class may send its kind; of the kinds the gate remembers, an exact repeat
// never posts a second event and a frame written outside the freshness window
// posts nothing; a sender's frames never post more than its rate allows.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "harness.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qxd/builder.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"
#include "src/network/status/tests/receive_path.hpp"

namespace {

using namespace qorvat::network;
using status::SenderClass;
using status::testing::ReceivePath;
using Key32 = std::array<std::uint8_t, 32>;

const primitives::Ed25519KeyPair& key_of(std::uint8_t fill) { return status::testing::seeded_key(fill); }
const primitives::Ed25519KeyPair& own() { return key_of(0xA1); }

// The senders, one of each class, and two strangers.
struct Sender {
  std::uint8_t seed;
  SenderClass is;
};
constexpr Sender kSenders[] = {{0x11, SenderClass::sibling},
                               {0x12, SenderClass::contact},
                               {0x13, SenderClass::member},
                               {0x14, SenderClass::stranger},
                               {0x15, SenderClass::stranger}};

base::Bytes bytes_of(const Key32& k) { return base::Bytes(k.begin(), k.end()); }

// One section named `name` with every field any parser of the table reads, so
// that each kind's parser finds what it needs.
base::Bytes frame(const primitives::Ed25519KeyPair& key, std::string_view name, std::uint8_t fill, std::int64_t time) {
  Key32 v;
  v.fill(fill);
  using qxd::Kind;
  using qxd::QxdType;
  const QxdType data = qxd::byte_string_value(base::Bytes{fill, 1, 2});
  qxd::FieldPairs fields = {
      {"tok", QxdType::bytes(Kind::hg, bytes_of(v))},  {"hash", QxdType::bytes(Kind::hb, bytes_of(v))},
      {"rid", QxdType::bytes(Kind::hb, bytes_of(v))},  {"data", data},
      {"blob", data},                                  {"idx", QxdType::u(1)},
      {"ek", QxdType::u(fill)},                        {"fe", QxdType::u(2)},
      {"osc", QxdType::e(qxd::OrvenTime::e6(time))},   {"act", QxdType::u(1)},
      {"t", QxdType::e(qxd::OrvenTime::e6(time))},     {"cs", QxdType::bytes(Kind::hb, bytes_of(v))},
      {"before", QxdType::e(qxd::OrvenTime::e6(time))}, {"limit", QxdType::u(9)},
      {"got", QxdType::u(1)},                          {"of", QxdType::u(2)},
      {"want", QxdType::u(3)},                         {"found", QxdType::u(1)},
      {"eggs_proof", QxdType::bytes(Kind::hb, bytes_of(v))},
  };
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(QxdType::e(qxd::OrvenTime::e6(time)));
  b.with_eggs(QxdType::bytes(Kind::ke, bytes_of(key.public_key())), qxd::egg_slots_for_mask(1));
  b.add_section_fields(name, std::move(fields));
  auto built = b.build();
  if (!built) return {};
  return qxd::sign_document_with_keys(std::move(*built), key).value_or(base::Bytes{});
}

std::unique_ptr<ReceivePath> device() {
  auto d = std::make_unique<ReceivePath>(own(), std::vector<Key32>{key_of(0x11).public_key(), key_of(0x12).public_key()});
  d->state.siblings->replace({key_of(0x11).public_key()});
  Key32 group;
  group.fill(0x60);
  d->state.rosters->set(group, {key_of(0x13).public_key()});
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  fuzz::Input in(bytes, size);
  auto d = device();
  const std::int64_t window = std::chrono::seconds(status::FrameGuard::kFreshness).count() * qxd::OrvenTime::ticks_per_second;
  std::set<base::Bytes> posted_frames;
  std::map<Key32, std::size_t> posted_by;
  base::Bytes last;
  for (int step = 0; step < 40 && !in.empty(); ++step) {
    const std::uint8_t op = in.byte();
    if (op % 8 == 7) {
      d->clock.advance(std::chrono::milliseconds(in.u16()) * 20);
      continue;
    }
    const Sender& who = kSenders[in.byte() % std::size(kSenders)];
    // A kind of the table, or a name the table lacks.
    std::string name;
    const std::uint8_t pick = in.byte();
    if (pick < 240) {
      name = std::string(status::kKindRules[pick % std::size(status::kKindRules)].kind);
    } else {
      const auto raw = in.take(in.byte() % 12);
      name.assign(raw.begin(), raw.end());
    }
    // Now, or minutes away either side, past the window at the extremes.
    const std::int64_t now = qxd::OrvenTime::now(d->clock);
    const std::int64_t shift = static_cast<std::int8_t>(in.byte());
    const std::int64_t written = now + shift * (window / 100);
    const base::Bytes f = (op & 0x10) && !last.empty() ? last : frame(key_of(who.seed), name, in.byte(), written);
    if (f.empty()) continue;
    last = f;
    const SenderClass is = (op & 0x10) ? SenderClass::stranger : who.is;  // a repeat: judged below by its signer
    const std::size_t sent_before = d->socket->sent().size();
    d->deliver(f, SocketAddr::v4({10, 0, static_cast<std::uint8_t>(op), 5}, 4383));
    const std::vector<status::StatusUpdate> got = d->taken();
    const bool answered = d->socket->sent().size() > sent_before;
    fuzz::check(got.size() <= 1, "one frame posts at most one event");
    if (!(op & 0x10)) {
      const bool may = status::class_may_send(is, name);
      fuzz::check(may || got.empty(), "a frame its sender may not send is posted", name);
      fuzz::check(may || !answered, "a frame its sender may not send is acknowledged", name);
      const bool stale = written < now - window || written > now + window;
      fuzz::check(!stale || !status::kind_remembered(name) || got.empty(), "a stale frame is posted", name);
    }
    if (!got.empty()) {
      const auto signer = status::frame_event_signer(got.front());
      fuzz::check(signer.has_value(), "a posted frame names its signer");
      const bool first = posted_frames.insert(f).second;
      fuzz::check(first || !status::kind_remembered(name), "an exact repeat posted a second event", name);
      ++posted_by[*signer];
    }
  }
  for (const auto& [signer, n] : posted_by) {
    fuzz::check(n <= status::FrameGuard::kSenderBurst + 40 * status::FrameGuard::kSenderPerSecond,
                "a sender posted past its rate");
  }
  return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
  std::vector<Seed> out;
  const auto seed = [&](std::string name, std::vector<std::uint8_t> b) { out.push_back(Seed{std::move(name), std::move(b)}); };
  // Each class sends each kind once, now.
  std::vector<std::uint8_t> every;
  for (std::uint8_t s = 0; s < 4; ++s) {
    for (std::uint8_t k = 0; k < std::size(status::kKindRules); ++k) every.insert(every.end(), {0, s, k, 0, k});
  }
  seed("every-class-every-kind", every);
  // A sibling's chain reset, then its exact repeat from other sources.
  seed("repeats", {0, 0, 21, 0, 7, 0x10, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0x12, 0, 0, 0, 0});
  // Frames written far before and after now.
  seed("stale", {0, 0, 27, 0x80, 1, 0, 0, 27, 0x7F, 2, 0, 1, 6, 0x90, 3});
  // Names no row holds.
  seed("unknown-kinds", {0, 0, 250, 4, 'p', 'i', 'n', 'g', 9, 0, 1, 255, 0, 3});
  return out;
}
