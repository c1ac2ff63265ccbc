/*
 * Serves canned replies over loopback TLS and builds the manifests that tests feed to the updater.
 * Tests register routes from their own thread while sessions look them up, so the routes and the
 * request log share one mutex. A session answers requests in a loop until the client leaves or the
 * route's kind ends the connection. Separately, artefact_row and notes_row prepare rows that
 * make_manifest writes as sections, then signs if a key is given.
 */
#include "qorvat/network/updates/testing/update_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>

#include "base/fatal.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/updates/manifest.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "service_client/testing/loopback_tls.hpp"

namespace qorvat::network::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using service_client::testing::LoopbackTls;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint64_t kTiB = std::uint64_t{1} << 40;

}  // namespace

struct UpdateServer::Impl {
  explicit Impl(const service_client::testing::ServerCertificate& certificate) : server(certificate) {}

  mutable std::mutex mu;
  std::map<std::string, UpdateRoute> routes;  // guarded by mu
  std::vector<SeenRequest> seen;              // guarded by mu
  const std::vector<std::uint8_t> filler = std::vector<std::uint8_t>(65'536, 0x5a);
  // Declared last, so it is destroyed before the routes, log and mutex that its sessions use.
  LoopbackTls server;

  UpdateRoute find(const std::string& target) {
    // Cutting at "?" lets a request with a random query still match its route; without one the
    // whole target is the path.
    const std::string path = target.substr(0, target.find('?'));
    std::lock_guard lock(mu);
    auto it = routes.find(path);
    if (it == routes.end()) return UpdateRoute{404, {}, UpdateRoute::Body::whole};
    // Returns a copy, so the session can go on writing the body without the lock while a test
    // replaces the route.
    return it->second;
  }

  asio::awaitable<void> endless(LoopbackTls::Stream& stream) {
    for (;;) {
      // Ends only when a write fails, which is what happens once the client gives up and closes.
      auto [ec, n] = co_await asio::async_write(stream, asio::buffer(filler), kTuple);
      if (ec) co_return;
    }
  }

  asio::awaitable<void> session(LoopbackTls::Stream& stream) {
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::empty_body> request;
      auto [read_ec, r] = co_await http::async_read(stream, buffer, request, kTuple);
      if (read_ec) co_return;
      const std::string target(request.target());
      {
        std::lock_guard lock(mu);
        seen.push_back({target, std::string(request[http::field::cache_control])});
      }
      const UpdateRoute route = find(target);
      std::string head = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Type: application/octet-stream\r\n";
      switch (route.kind) {
        case UpdateRoute::Body::whole: head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n"; break;
        case UpdateRoute::Body::claims_huge: head += "Content-Length: " + std::to_string(kTiB) + "\r\n"; break;
        case UpdateRoute::Body::unsized:
        // With no length given, the client can tell the end of the body only by the connection
        // closing.
        case UpdateRoute::Body::endless: head += "Connection: close\r\n"; break;
      }
      head += "\r\n";
      auto [head_ec, h] = co_await asio::async_write(stream, asio::buffer(head), kTuple);
      if (head_ec) co_return;
      if (route.kind == UpdateRoute::Body::claims_huge || route.kind == UpdateRoute::Body::endless) {
        co_await endless(stream);
        co_return;
      }
      auto [body_ec, b] = co_await asio::async_write(stream, asio::buffer(route.body), kTuple);
      // The TLS shutdown marks the end of an unsized body. After a whole body the loop continues
      // and the connection serves the next request.
      if (body_ec || route.kind == UpdateRoute::Body::unsized) {
        co_await stream.async_shutdown(kTuple);
        co_return;
      }
    }
  }
};

UpdateServer::UpdateServer(const service_client::testing::ServerCertificate& certificate)
    : impl_(std::make_unique<Impl>(certificate)) {
  // The handlers hold a plain pointer to Impl, so the server must be stopped before Impl is
  // destroyed; the destructor does that first.
  impl_->server.serve("update-server", [impl = impl_.get()](tcp::socket socket) {
    impl->server.spawn_session(std::move(socket), [impl](LoopbackTls::Stream& stream) { return impl->session(stream); });
  });
}

UpdateServer::~UpdateServer() { impl_->server.stop(); }

void UpdateServer::route(const std::string& path, UpdateRoute route) {
  std::lock_guard lock(impl_->mu);
  // Registering a path again replaces its route, and requests looked up from then on get the new
  // one.
  impl_->routes[path] = std::move(route);
}

std::string UpdateServer::url() const {
  return "https://127.0.0.1:" + std::to_string(impl_->server.port());
}

std::vector<SeenRequest> UpdateServer::seen() const {
  std::lock_guard lock(impl_->mu);
  return impl_->seen;
}

ManifestRow artefact_row(base::ByteView body, const std::string& url) {
  ManifestRow row;
  const auto digest = primitives::blake3(body);
  row.hash = qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(digest.begin(), digest.end()));
  row.url = qxd::QxdType::x(url);
  row.commit = qxd::QxdType::bytes(qxd::Kind::hs, base::Bytes{0xab, 0xcd});
  row.major = qxd::QxdType::z(9);
  row.minor = qxd::QxdType::z(0);
  row.patch = qxd::QxdType::z(0);
  // The size is that of the real body, so it agrees with the hash; a test that wants a mismatch
  // changes the row afterwards.
  row.size = qxd::QxdType::u6(body.size());
  return row;
}

ManifestRow notes_row(base::ByteView notes) {
  ManifestRow row;
  row.section = std::string(kReleaseNotesSection);
  const auto hash = primitives::blake3(notes);
  row.hash = qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(hash.begin(), hash.end()));
  // ManifestRow fills in platform and arch by default, and a notes section carries only the hash.
  row.platform.reset();
  row.arch.reset();
  return row;
}

base::Bytes make_manifest(const std::vector<ManifestRow>& rows, const primitives::Ed25519KeyPair* key,
                          std::optional<qxd::QxdType> created) {
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(std::move(created));
  for (const ManifestRow& row : rows) {
    qxd::QxdSection section(row.section);
    const std::pair<const char*, const std::optional<qxd::QxdType>*> fields[] = {
        {"hash", &row.hash},   {"platform", &row.platform}, {"arch", &row.arch},   {"url", &row.url},
        {"commit", &row.commit}, {"major", &row.major},     {"minor", &row.minor}, {"patch", &row.patch},
        {"size", &row.size}};
    for (const auto& [name, value] : fields) {
      // Unset fields are left out entirely, which lets tests build rows with required fields
      // missing.
      if (*value) section.add_value(name, **value);
    }
    builder.add_section(std::move(section));
  }
  // The public key has to be added before build, while signing works on the finished document.
  if (key != nullptr) {
    const auto& pub = key->public_key();
    builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())),
                      qxd::egg_slots_for_mask(1));
  }
  auto doc = builder.build();
  // A manifest that cannot be built or signed is a broken test setup, so it ends the process
  // instead of returning an error.
  if (!doc) base::fatal("manifest build: " + doc.error());
  if (key == nullptr) return std::move(*doc);
  auto signed_doc = qxd::sign_document_with_keys(std::move(*doc), *key);
  if (!signed_doc) base::fatal("manifest signing: " + signed_doc.error());
  return std::move(*signed_doc);
}

}  // namespace qorvat::network::testing
