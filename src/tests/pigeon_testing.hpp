#pragma once
// One application that sends or hosts pigeons: signed in over a memory vault,
// holding the fleet key, its network requests kept by the test, and one
// sibling device (key D1…) whose pigeons land in a sandbox folder. Spools are
// written as a host holds them once every chunk came: each slot the sealed chunk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "primitives/blake3.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_send.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

namespace pigeon_fs = std::filesystem;
using base::testing::read_file;

// Bytes that differ from slot to slot.
inline base::Bytes pigeon_file(std::size_t n, std::uint8_t seed = 7) {
  base::Bytes out(n);
  std::uint32_t x = 0x9E3779B9u * (seed + 1);
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

class PigeonAppTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(h.vault->set_identity(vault_id));
    auto services = services_with_keys(clock, h.vault);
    services->cache_store_for_identity(h.vault, vault_id);
    services->set_current_identity(vault_id);
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    app = make_test_app(std::move(services));
    app->init(ctx);
    ui::SessionRoots roots;
    for (std::size_t i = 0; i < 3; ++i) roots.parts[i] = base::Secret<32>(base::testing::filled(static_cast<std::uint8_t>(i + 1)));
    app->live_session = roots;
    if (holds_fleet_key()) app->services->fleet_key().set(base::Secret<32>(fleet_key()));
    auto [senders, receivers] = network::status::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    requests.emplace(std::move(receivers));
    types::Contact c;
    c.id = base::testing::filled(0x71);
    c.identity_key = base::testing::filled(0x72);
    c.pubkey = sibling_device();
    c.sibling = true;
    c.online = true;
    c.ip = network::SocketAddr::v4({127, 0, 0, 1}, 7000);
    app->contacts.push_back(c);
    app->landing_folders = std::make_shared<ui::sync::LandingFolders>();
    app->landing_folders->folders[sibling_device()] = landed().string();
  }
  void TearDown() override {
    if (app) app->on_terminate();
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Whether the application holds the fleet key from the start.
  virtual bool holds_fleet_key() const { return true; }
  static std::array<std::uint8_t, 32> fleet_key() { return base::testing::filled(0x4F); }
  static std::array<std::uint8_t, 32> sibling_device() { return base::testing::filled(0xD1); }
  static std::string head(const ui::sync::PigeonHash& h) { return base::to_hex(std::span<const std::uint8_t>(h).first(4)); }
  pigeon_fs::path landed() const { return root() / "landed"; }
  pigeon_fs::path spools_folder() const { return root() / "runtime" / "qorvat" / "pigeons"; }
  pigeon_fs::path spool_path(const ui::sync::PigeonHash& h) const { return spools_folder() / ui::sync::pigeon_spool_name(h); }
  storage::BlobSecret blob_secret() const { return app->live_session->parts[ui::kIdentitySeedPart].span(); }

  // A whole spool of `bytes` under `hash` (their own by default): each slot
  // the chunk sealed under the fleet key.
  ui::sync::PigeonHash whole_spool(const base::Bytes& bytes, std::string_view name,
                                   std::optional<ui::sync::PigeonHash> under = std::nullopt) {
    const ui::sync::PigeonHash hash = under.value_or(primitives::blake3(bytes));
    auto opened = ui::sync::open_pigeon_spool(app->pigeon_spools, spools_folder(), hash, name, bytes.size(),
                                              base::Secret<32>(fleet_key()), sibling_device(), clock);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    ui::sync::PigeonSpool& s = app->pigeon_spools.at(hash);
    for (std::size_t i = 0; i < s.layout.sizes.size(); ++i) write_slot(s, i, bytes);
    s.filled = ui::sync::spool_slot_count(s);
    return hash;
  }
  static void write_slot(ui::sync::PigeonSpool& s, std::size_t i, const base::Bytes& bytes) {
    const std::size_t at = i * ui::sync::kPigeonChunkSize;
    const std::size_t n = std::min<std::size_t>(ui::sync::kPigeonChunkSize, bytes.size() - at);
    auto sealed = primitives::seal_box(fleet_key(), base::ByteView(bytes).subspan(at, n));
    ASSERT_TRUE(sealed);
    ASSERT_EQ(sealed->size(), s.layout.sizes[i]);
    ASSERT_EQ(::pwrite(s.file.get(), sealed->data(), sealed->size(), static_cast<off_t>(s.layout.offsets[i])),
              static_cast<ssize_t>(sealed->size()));
  }

  // Lands `hash` and takes its report in as the drain does; false when no report came.
  bool land(const ui::sync::PigeonHash& hash) {
    ui::sync::land_pigeon(*app, hash);
    if (!app->pigeon_spools.contains(hash) || !app->pigeon_spools.at(hash).landing) return false;
    return base::testing::eventually([&] {
      ui::sync::take_landing_reports(*app);
      return !app->pigeon_spools.contains(hash);
    });
  }

  // The frames handed to the network thread so far.
  std::vector<network::status::PtSendRequest> sent() {
    std::vector<network::status::PtSendRequest> out;
    while (auto r = requests->pt.try_recv()) out.push_back(std::move(*r));
    return out;
  }

  base::ManualClock clock;
  std::array<std::uint8_t, 32> vault_id = base::testing::filled(0x42);
  yelb::MemoryVaultHandle h;
  vimra::host::HostCtx ctx;
  std::unique_ptr<ui::QorvatApp> app;
  std::optional<network::status::NetworkRequestReceivers> requests;
};

}  // namespace qorvat::testing
