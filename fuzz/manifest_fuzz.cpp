// The update manifest as the updater reads it: raw bytes test its signature
// check against the pinned key, bytes the harness signs with that key test the
// readers of its rows and the platform pick behind it. The first byte picks the
// channel and whether the harness signs.

#include "harness.hpp"
#include "qorvat/network/updates/manifest.hpp"
#include "qorvat/network/updates/testing/update_server.hpp"
#include "signed_input.hpp"

namespace {

const primitives::Ed25519KeyPair& release_key() {
  static const auto k = fuzz::fixed_key(0x4D);
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t pick = in.byte();
  const base::ByteView rest = in.rest();
  base::Bytes bytes(rest.begin(), rest.end());
  if (pick & 1) {
    auto signed_doc = fuzz::signed_as(rest, release_key());
    if (!signed_doc) return 0;
    bytes = std::move(*signed_doc);
  }
  auto manifest = qorvat::network::read_update_manifest(bytes, static_cast<std::uint8_t>((pick >> 1) % 3),
                                                        release_key().public_key());
  if (!manifest) return 0;
  fuzz::check(!manifest->entries.empty(), "a manifest read has rows");
  (void)qorvat::network::pick_platform_entry(manifest->entries);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qorvat::network::testing::artefact_row;
  using qorvat::network::testing::make_manifest;
  const base::Bytes body(100, 0x33);
  auto row = artefact_row(body, "https://127.0.0.1:1/qorvat.bin");
  auto tagged = [](std::uint8_t pick, const base::Bytes& doc) {
    base::Bytes out{pick};
    out.insert(out.end(), doc.begin(), doc.end());
    return out;
  };
  return {
      {"signed", tagged(0, make_manifest({row}, &release_key()))},
      {"unsigned-for-the-harness", tagged(1, make_manifest({row, row}, nullptr))},
  };
}

}  // namespace fuzz
