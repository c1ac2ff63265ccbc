/*
 * Supplies the GET of transports that only post, and words transport failures for display.
 */
#include "service_client/transport.hpp"

#include "base/format.hpp"

namespace service_client {

// Failing by value lets a POST-only transport leave get() alone; callers see an ordinary failure.
PostResult ZemkTransport::get(std::string_view, std::chrono::milliseconds) {
  return std::unexpected(TransportFailure{TransportCause::other, "this client serves no GET"});
}

std::string describe_zemk_error(const TransportFailure& failure) {
  constexpr const char* kAction = "reach ZEMK";
  switch (failure.cause) {
    case TransportCause::connect:
      return "No connection to ZEMK";
    case TransportCause::timeout:
      return base::format("ZEMK didn't answer in time ({})", kAction);
    // The failure's own text is left out of the message, here as in the other cases.
    case TransportCause::other:
      break;
  }
  return base::format("Couldn't {}", kAction);
}

}  // namespace service_client
