#pragma once
// The relay as the network thread's tasks see it: one frame for one device,
// awaited on the caller's runtime, with the service behind it or a double.

#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "base/bytes.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"

namespace qorvat::network::zemk {

class Relay {
 public:
  virtual ~Relay() = default;
  // Success when the frame reached the recipient's pipe; else why not.
  // Signing runs on `signing` (empty: the caller's executor).
  virtual boost::asio::awaitable<RelayOutcome> relay_send(const wire::FrameSigner& keys,
                                                                              const Key32& recipient,
                                                                              base::Bytes frame,
                                                                              boost::asio::any_io_executor signing) = 0;
};

// The discovery service's relay.
class ServiceRelay final : public Relay {
 public:
  explicit ServiceRelay(RelayEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
  boost::asio::awaitable<RelayOutcome> relay_send(const wire::FrameSigner& keys,
                                                                      const Key32& recipient, base::Bytes frame,
                                                                      boost::asio::any_io_executor signing) override {
    return zemk::relay_send(endpoint_, std::move(signing), keys, recipient, std::move(frame));
  }
  const RelayEndpoint& endpoint() const { return endpoint_; }

 private:
  RelayEndpoint endpoint_;
};

// Test double: records every send and answers from a script (delivered when
// empty); safe to read from another thread.
class RelayDouble final : public Relay {
 public:
  struct Sent {
    Key32 sender;
    Key32 recipient;
    base::Bytes frame;
  };
  boost::asio::awaitable<RelayOutcome> relay_send(const wire::FrameSigner& keys,
                                                                      const Key32& recipient, base::Bytes frame,
                                                                      boost::asio::any_io_executor) override {
    std::lock_guard lock(mu_);
    sent_.push_back({keys.public_key, recipient, std::move(frame)});
    RelayOutcome answer;
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
    co_return answer;
  }
  void answer(RelayOutcome a) {
    std::lock_guard lock(mu_);
    answers_.push_back(std::move(a));
  }
  std::vector<Sent> sent() const {
    std::lock_guard lock(mu_);
    return sent_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    sent_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<Sent> sent_;
  std::deque<RelayOutcome> answers_;
};

}  // namespace qorvat::network::zemk
