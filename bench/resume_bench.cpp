// The resume on the UI thread from an in-memory vault holding 200 contacts,
// the reboot capsule's opening, and the choice of the peer port when both
// fixed ports are free.

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include "qorvat/network/status/peer_socket.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/app_doubles.hpp"

namespace {

using qorvat::ui::QorvatApp;

std::array<std::uint8_t, 32> numbered(std::uint32_t n, std::uint8_t salt) {
  std::array<std::uint8_t, 32> out{};
  out.fill(salt);
  std::memcpy(out.data(), &n, sizeof n);
  return out;
}

pemv::SessionSecret bench_roots() {
  pemv::SessionSecret r;
  for (std::size_t i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> v{};
    v.fill(static_cast<std::uint8_t>(0x60 + i));
    r.parts[i] = base::Secret<32>(v);
  }
  return r;
}

void BM_ResumeOf200Contacts(benchmark::State& state) {
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  const pemv::SessionSecret roots = bench_roots();
  (void)h.vault->set_identity(roots.parts[1].span());
  for (std::uint32_t i = 0; i < 200; ++i) {
    qorvat::types::Contact c;
    c.id = numbered(i, 0x11);
    c.identity_key = numbered(i, 0x22);
    c.identity_hash = numbered(i, 0x33);
    c.clutch_state = qorvat::types::ClutchState::Complete;
    (void)qorvat::storage::save_contact(c, *h.vault);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock(), h.vault));
    h.vault->cache_erase(h.vault->named_key("contacts"));
    state.ResumeTiming();
    app->resume(roots, h.vault, std::chrono::steady_clock::now());
    benchmark::DoNotOptimize(app->contacts.size());
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ResumeOf200Contacts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapsuleOpen(benchmark::State& state) {
  std::array<std::uint8_t, 32> secret{};
  secret.fill(0x51);
  const base::Bytes fingerprint = {'h', 'o', 's', 't', '\n'};
  const auto key = qorvat::storage::reboot_capsule_key(fingerprint, base::Secret<32>(secret));
  const base::Bytes entry = qorvat::storage::seal_reboot_capsule(key, bench_roots());
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::storage::open_reboot_capsule(key, entry));
}
BENCHMARK(BM_CapsuleOpen)->Unit(benchmark::kMicrosecond);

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
    auto bound = qorvat::network::status::bind_peer_port(ports);
    benchmark::DoNotOptimize(bound->port);
  }
}
BENCHMARK(BM_PortChoiceBothFree)->Unit(benchmark::kMicrosecond);

}  // namespace
