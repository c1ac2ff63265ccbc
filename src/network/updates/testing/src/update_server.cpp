#include "qorvat/network/updates/testing/update_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>
#include <thread>

#include "base/fatal.hpp"
#include "base/thread.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::uint64_t kTiB = std::uint64_t{1} << 40;

}  // namespace

struct UpdateServer::Impl {
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::io_context io;
  tcp::acceptor acceptor{io};
  mutable std::mutex mu;
  std::map<std::string, UpdateRoute> routes;  // guarded by mu
  std::vector<SeenRequest> seen;              // guarded by mu
  std::thread thread;
  const std::vector<std::uint8_t> filler = std::vector<std::uint8_t>(65'536, 0x5a);

  UpdateRoute find(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    std::lock_guard lock(mu);
    auto it = routes.find(path);
    if (it == routes.end()) return UpdateRoute{404, {}, UpdateRoute::Body::whole};
    return it->second;
  }

  asio::awaitable<void> endless(asio::ssl::stream<tcp::socket>& stream) {
    for (;;) {
      auto [ec, n] = co_await asio::async_write(stream, asio::buffer(filler), kTuple);
      if (ec) co_return;
    }
  }

  asio::awaitable<void> session(tcp::socket socket) {
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    auto [hs_ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, kTuple);
    if (hs_ec) co_return;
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
      if (body_ec || route.kind == UpdateRoute::Body::unsized) {
        co_await stream.async_shutdown(kTuple);
        co_return;
      }
    }
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(kTuple);
      if (ec) co_return;
      asio::co_spawn(io, session(std::move(socket)), asio::detached);
    }
  }
};

UpdateServer::UpdateServer(const service_client::testing::ServerCertificate& certificate)
    : impl_(std::make_unique<Impl>()) {
  impl_->tls.use_certificate_chain(asio::buffer(certificate.certificate_pem));
  impl_->tls.use_private_key(asio::buffer(certificate.key_pem), asio::ssl::context::pem);
  const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(local.protocol());
  impl_->acceptor.bind(local);
  impl_->acceptor.listen();
  asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
  impl_->thread = base::spawn_named("update-server", [this] { impl_->io.run(); });
}

UpdateServer::~UpdateServer() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void UpdateServer::route(const std::string& path, UpdateRoute route) {
  std::lock_guard lock(impl_->mu);
  impl_->routes[path] = std::move(route);
}

std::string UpdateServer::url() const {
  return "https://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port());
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
  row.size = qxd::QxdType::u6(body.size());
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
      if (*value) section.add_value(name, **value);
    }
    builder.add_section(std::move(section));
  }
  if (key != nullptr) {
    const auto& pub = key->public_key();
    builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())),
                      qxd::egg_slots_for_mask(1));
  }
  auto doc = builder.build();
  if (!doc) base::fatal("manifest build: " + doc.error());
  if (key == nullptr) return std::move(*doc);
  auto signed_doc = qxd::sign_document_with_keys(std::move(*doc), *key);
  if (!signed_doc) base::fatal("manifest signing: " + signed_doc.error());
  return std::move(*signed_doc);
}

}  // namespace qorvat::network::testing
