/*
 * Builds what the notice listeners run on from the service clients: the connector and the timers
 * share the clients' own io_context, which the result holds as a bare pointer, so that context
 * must outlive it.
 */
#include "qorvat/network/zemk/relay/notice_runtime.hpp"

#include <memory>
#include <utility>

#include "qorvat/network/timer/timers.hpp"
#include "qorvat/network/zemk/relay/wss_pipe.hpp"

namespace qorvat::network::zemk {

std::expected<NoticeRuntime, std::string> service_notice_runtime(service_client::ServiceClients& clients) {
  boost::asio::io_context& io = clients.process_runtime().io();
  auto connector = make_wss_notice_connector(io, clients.config());
  if (!connector) return std::unexpected(std::move(connector.error()));
  return NoticeRuntime{&io, std::move(*connector), std::make_shared<timer::AsioTimers>(io)};
}

}  // namespace qorvat::network::zemk
