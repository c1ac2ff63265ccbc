#include "qorvat/network/status/refusal_log.hpp"

#include <string>

#include "logging/log.hpp"

namespace qorvat::network::status {

namespace {

std::string_view refusal_text(Refusal r) {
  switch (r) {
    case Refusal::parse_error: return "Status: Parse error";
  }
  return "Status: refused input";
}

void write_summary(std::string_view what, std::uint64_t n, const std::string& from) {
  logging::info("{} … and {} more from {} in the last minute",
                {logging::LogValue::of_text(std::string(what)), logging::LogValue::of_unsigned(n),
                 logging::LogValue::of_text(from)});
}

}  // namespace

bool RefusalLog::admit(Refusal reason, const SocketAddr& from, base::Clock::Monotonic now) {
  throttle_.drain(now, [](const Key* k, std::uint64_t n) {
    if (k) {
      write_summary(refusal_text(k->reason), n, k->ip.to_text());
    } else {
      write_summary("Status: refused input", n, "other sources");
    }
  });
  const Key key{from.ip.normalized(), reason};
  const auto verdict = throttle_.note(key, now);
  if (verdict.earlier_suppressed) write_summary(refusal_text(reason), verdict.earlier_suppressed, key.ip.to_text());
  return verdict.write;
}

}  // namespace qorvat::network::status
