#pragma once
// An update server for tests: GET routes over real TLS on 127.0.0.1 (an
// ephemeral port), serving whole bodies, a body that claims a huge length, and
// an endless one; it records what each request asked for. Also the signed
// manifests it serves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"
#include "service_client/testing/test_ca.hpp"

namespace qorvat::network::testing {

struct UpdateRoute {
  enum class Body : std::uint8_t {
    whole,        // the body, with its length
    unsized,      // the body without a length, the connection closed after it
    claims_huge,  // a length of 1 TiB, then filler without end
    endless,      // no length, filler without end
  };
  std::uint16_t status = 200;
  base::Bytes body;
  Body kind = Body::whole;
};

struct SeenRequest {
  std::string target;         // path and query
  std::string cache_control;  // the header's value, empty when absent
};

class UpdateServer {
 public:
  explicit UpdateServer(const service_client::testing::ServerCertificate& certificate);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // Serves `route` for GETs of `path` (the query is ignored); other paths get 404.
  void route(const std::string& path, UpdateRoute route);
  // "https://127.0.0.1:PORT".
  std::string url() const;
  std::vector<SeenRequest> seen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One artefact row of a manifest; fields left unset are not written.
struct ManifestRow {
  std::string section = "manifest.qorvat.release";
  std::optional<qxd::QxdType> hash;
  std::optional<qxd::QxdType> platform = qxd::QxdType::x("unsupported");
  std::optional<qxd::QxdType> arch = qxd::QxdType::x("unsupported");
  std::optional<qxd::QxdType> url;
  std::optional<qxd::QxdType> commit;
  std::optional<qxd::QxdType> major;
  std::optional<qxd::QxdType> minor;
  std::optional<qxd::QxdType> patch;
  std::optional<qxd::QxdType> size;
};

// A row for `body` at `url`: its BLAKE3 as `hb`, version 9.0.0, commit 0xab 0xcd
// and the body's size.
ManifestRow artefact_row(base::ByteView body, const std::string& url);
// The row that names release notes `notes` by their BLAKE3.
ManifestRow notes_row(base::ByteView notes);

// A manifest of `rows` signed by `key` (unsigned when null), with the header's
// creation time `created` (none when unset).
base::Bytes make_manifest(const std::vector<ManifestRow>& rows, const primitives::Ed25519KeyPair* key,
                          std::optional<qxd::QxdType> created = std::nullopt);

}  // namespace qorvat::network::testing
