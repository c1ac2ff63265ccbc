#pragma once
// Test support for the join and chain-extension tests: a transport in front of
// the fake service that refuses the next uploads as "stale" without handling them.

#include <string>

#include "qxd/verified.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

class StaleUploads final : public service_client::ZemkTransport {
 public:
  explicit StaleUploads(FakeZemkService& service) : service_(service) {}

  void refuse_next(int n) { left_ = n; }
  service_client::ZemkEndpoint endpoint() { return {this, service_.service_key()}; }

  std::expected<service_client::HttpReply, service_client::TransportFailure> post(base::ByteView body,
                                                              std::chrono::milliseconds timeout) override {
    if (left_ > 0 && operation(body) == "fleet") {
      --left_;
      ++refused_;
      return service_.refuse(reason::stale, "upload does not extend the stored head");
    }
    return service_.post(body, timeout);
  }
  int refused() const { return refused_; }

 private:
  static std::string operation(base::ByteView body) {
    auto header = qxd::parse_verified_header(body);
    if (!header) return {};
    auto section = qxd::QxdSection::parse_at(header->toc, body, header->header_length);
    return section ? section->name : std::string();
  }

  FakeZemkService& service_;
  int left_ = 0;
  int refused_ = 0;
};

}  // namespace zemk::testing
