#pragma once
// A temporary folder holding a small stand-in for the program, the update server
// over real TLS with its test CA, the test's signing key and another key, and
// the settings that point the updater at them.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/updates/testing/update_server.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "service_client/testing/test_ca.hpp"

namespace qorvat::network::testing {
using namespace qorvat::network::updates;

namespace fs = std::filesystem;

inline base::Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return base::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& p, base::ByteView bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `n` bytes that differ from position to position and from `seed` to seed.
inline base::Bytes artefact_bytes(std::size_t n, std::uint8_t seed = 1) {
  base::Bytes b(n);
  std::uint32_t x = 0x9e3779b9u * (seed + 1u);
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = static_cast<std::uint8_t>(x);
  }
  return b;
}

class UpdateTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    bin = root() / "bin";
    fs::create_directories(bin);
    exe = bin / "qorvat";
    write_file(exe, old_program);
    ::chmod(exe.c_str(), 0700);
  }

  UpdateConfig config() const {
    UpdateConfig c;
    c.base_url = server.url();
    c.ca_pem = ca.certificate_pem();
    c.signing_key = key.public_key();
    c.running = {1, 2, 3};
    c.exe_path = [p = exe] { return std::expected<fs::path, std::string>(p); };
    return c;
  }

  // Serves `rows` as the release manifest, signed by the test key.
  void publish(const std::vector<ManifestRow>& rows, const std::string& path = "/qorvat/manifest-release.qxd") {
    server.route(path, {200, make_manifest(rows, &key)});
  }

  // The artefact served at "/a/qorvat" and a release manifest naming it.
  ManifestEntry publish_artefact(const base::Bytes& body, UpdateRoute::Body kind = UpdateRoute::Body::whole) {
    server.route("/a/qorvat", {200, body, kind});
    publish({artefact_row(body, server.url() + "/a/qorvat")});
    return checked_entry();
  }

  ManifestEntry checked_entry() {
    auto manifest = update_auto_check(0, config());
    EXPECT_TRUE(manifest.has_value()) << manifest.error();
    return pick_platform_entry(manifest.value().entries).value();
  }

  std::vector<UpdateEvent> drain() {
    std::vector<UpdateEvent> out;
    while (auto e = rx.try_recv()) out.push_back(std::move(*e));
    return out;
  }

  std::vector<UpdateEvent> download(const ManifestEntry& entry, UpdateConfig c) {
    update_download_and_stage(DownloadJob{tx, entry, [this](std::uint32_t code) {
      wakes.push_back(code);
      if (on_wake) on_wake();
    }, std::move(c)});
    return drain();
  }

  std::size_t requests_for(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server.seen()) n += r.target.starts_with(path + "?") ? 1 : 0;
    return n;
  }

  static std::vector<std::string> logged() {
    logging::flush_log();
    return logging::read_log_texts();
  }
  static bool was_logged(const std::string& line) {
    for (const auto& l : logged()) {
      if (l == line) return true;
    }
    return false;
  }

  service_client::testing::TestCa ca{"update test CA"};
  UpdateServer server{ca.issue({"IP:127.0.0.1"})};
  primitives::Ed25519KeyPair key = primitives::Ed25519KeyPair::generate();
  primitives::Ed25519KeyPair other_key = primitives::Ed25519KeyPair::generate();
  fs::path bin;
  fs::path exe;
  const base::Bytes old_program = base::Bytes{'o', 'l', 'd'};
  std::vector<std::uint32_t> wakes;
  std::function<void()> on_wake;  // called at each wake, on the job's thread
  std::pair<base::Sender<UpdateEvent>, base::Receiver<UpdateEvent>> ch = base::channel<UpdateEvent>();
  base::Sender<UpdateEvent>& tx = ch.first;
  base::Receiver<UpdateEvent>& rx = ch.second;
};

}  // namespace qorvat::network::testing
