// The resume on the UI thread from an in-memory vault holding 200 contacts of
// 500 stored rows each (read cold, through a vault handle opened afresh), the
// reboot capsule's opening, and the choice of the peer port when both
// fixed ports are free.

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/fatal.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/keys.hpp"
#include "pelkoro/record.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/app/lifecycle/resume.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/network/status/peer_socket.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;

// The salt fills all 32 bytes, then n overwrites the first four in the machine's byte order. On a
// little-endian machine numbered(3, 0x11) is 3, 0, 0, 0 and then 28 bytes of 0x11. The salt keeps
// one contact's id, identity key and identity hash apart.
std::array<std::uint8_t, 32> numbered(std::uint32_t n, std::uint8_t salt) {
  std::array<std::uint8_t, 32> out{};
  out.fill(salt);
  std::memcpy(out.data(), &n, sizeof n);
  return out;
}

// The three parts are filled with 0x60, 0x61 and 0x62, the same on every call. The resume
// benchmark takes the own key pair's seed from part 0 and the vault's identity from part 1, so the
// seeding and the resume must use the same roots.
pemv::SessionSecret bench_roots() {
  pemv::SessionSecret r;
  for (std::size_t i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> v{};
    v.fill(static_cast<std::uint8_t>(0x60 + i));
    r.parts[i] = base::Secret<32>(v);
  }
  return r;
}

constexpr std::uint32_t kContacts = 200;
constexpr std::uint64_t kRowsPerContact = 500;

// A contact's conversation table as the message writer lays it out: one record
// per row under its 16-byte key, the catalog listing them, one commit.
void seed_rows(const std::shared_ptr<yelb::DeviceVault>& vault, const pelkoro::TableId& table) {
  auto store = pelkoro::ByteTable::load(vault);
  if (!store) base::fatal("bench: table load");
  std::vector<pelkoro::WalOp> ops;
  std::vector<pelkoro::PkValue> keys;
  for (std::uint64_t i = 0; i < kRowsPerContact; ++i) {
    // Times rise by 1,000,000 a row, so no two rows of a table share one.
    const std::int64_t time = 1'000'000'000'000 + static_cast<std::int64_t>(i) * 1'000'000;
    base::ByteWriter key;
    // Big-endian time and then the index, eight bytes each, so comparing keys byte by byte orders
    // the rows by time and then by index.
    key.u64_be(static_cast<std::uint64_t>(time)).u64_be(i);
    const pelkoro::Row row = {{"content", std::string("a message of an ordinary length, row ") + std::to_string(i)},
                              {"timestamp", pelkoro::RowTime{time}},
                              {"is_outgoing", std::uint64_t{i % 2}},
                              {"delivered", std::uint64_t{1}},
                              {"author", base::Bytes(32, 0xA0)}};
    // The key is stored first and read back through keys.back(), because take() hands over the
    // writer's bytes and the catalog needs the same key later.
    keys.emplace_back(key.take());
    ops.push_back({pelkoro::row_key(table, keys.back()), pelkoro::encode_row_record(row)});
  }
  // The catalog can be encoded only once every key is collected. It joins the rows' commit, which
  // makes 501 operations for a contact.
  ops.push_back({pelkoro::catalog_key(table), pelkoro::encode_catalog(keys)});
  if (!store->commit(ops)) base::fatal("bench: commit");
}

void BM_ResumeOf200Contacts(benchmark::State& state) {
  // The store outlives each handle: h fills it once, and every pass opens a new handle on the same
  // contents.
  auto store = std::make_shared<yelb::MemoryStore>();
  auto h = yelb::open_memory_vault(store);
  h.service->set_recording(false);
  const pemv::SessionSecret roots = bench_roots();
  (void)h.vault->set_identity(roots.parts[1].span());
  const auto own = primitives::Ed25519KeyPair::from_seed(roots.parts[0].span()).public_key();
  // Argument 0 stores the contacts alone, argument 1 adds their rows, 100,000 in all; the
  // difference between the two is the cost of the rows.
  const bool with_rows = state.range(0) != 0;
  for (std::uint32_t i = 0; i < kContacts; ++i) {
    qorvat::types::Contact c;
    c.id = numbered(i, 0x11);
    c.identity_key = numbered(i, 0x22);
    c.identity_hash = numbered(i, 0x33);
    c.clutch_state = qorvat::types::ClutchState::Complete;
    (void)qorvat::storage::save_contact(c, *h.vault);
    // The rows go under the token of the conversation built from this contact and the own key, so
    // own must come from the same part 0 that resume receives.
    if (with_rows) seed_rows(h.vault, qorvat::session::contact_conversation(c, own).token);
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Opening the vault, setting its identity and building the app are untimed. The identity is
    // the one the contacts were saved under.
    auto cold = yelb::open_memory_vault(store);
    cold.service->set_recording(false);
    (void)cold.vault->set_identity(roots.parts[1].span());
    auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock(), cold.vault));
    state.ResumeTiming();
    qorvat::ui::resume(*app, roots, cold.vault, std::chrono::steady_clock::now());
    state.PauseTiming();
    // Reset in each pass, so the counter shows the rows of the last resume and not a sum over all
    // passes.
    rows = 0;
    for (const auto& c : app->conversations) rows += c.rows.size();
    // The app is destroyed while the clock is stopped, which keeps freeing the loaded rows out of
    // the figure.
    app.reset();
    // The clock must be running again when the pass ends, since the next pass begins by pausing
    // it.
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ResumeOf200Contacts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapsuleOpen(benchmark::State& state) {
  std::array<std::uint8_t, 32> secret{};
  secret.fill(0x51);
  const base::Bytes fingerprint = {'h', 'o', 's', 't', '\n'};
  const auto key = qorvat::storage::reboot_capsule_key(fingerprint, base::Secret<32>(secret));
  // Key derivation and sealing happen once, ahead of the loop, so only the opening is timed.
  const base::Bytes entry = qorvat::storage::seal_reboot_capsule(key, bench_roots());
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::storage::open_reboot_capsule(key, entry));
}
BENCHMARK(BM_CapsuleOpen)->Unit(benchmark::kMicrosecond);

// The zeroed address leaves the port at 0, which makes the kernel pick an unused one; getsockname
// then reads it back. The descriptor closes on return, so the port can be bound again.
std::uint16_t free_port() {
  base::UniqueFd fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_any;
  ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin6_port);
}

void BM_PortChoiceBothFree(benchmark::State& state) {
  const std::uint16_t ports[] = {free_port(), free_port()};
  for (auto _ : state) {
    // The result is destroyed at the end of every pass, so its clean-up counts in the time along
    // with the bind.
    auto bound = qorvat::network::status::bind_peer_port(ports);
    benchmark::DoNotOptimize(bound->port);
  }
}
BENCHMARK(BM_PortChoiceBothFree)->Unit(benchmark::kMicrosecond);

}  // namespace
