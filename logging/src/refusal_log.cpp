/*
 * Decides whether a refusal is written to the log and sums up those held back. admit first drains
 * the throttle, then notes its own kind and source, so summaries come out before the line the
 * caller may write.
 */
#include "logging/refusal_log.hpp"

#include "logging/log.hpp"

namespace logging {

namespace {

// The key: the kind, a NUL, the source.
std::pair<std::string_view, std::string_view> split_key(const std::string& key) {
  // Cuts at the first NUL, so the kind must not contain one, while the source may.
  const std::size_t cut = key.find('\0');
  return {std::string_view(key).substr(0, cut), std::string_view(key).substr(cut + 1)};
}

void write_summary(std::string_view what, std::uint64_t n, std::string_view from) {
  info("{} … and {} more from {} in the last minute",
       {LogValue::of_text(std::string(what)), LogValue::of_unsigned(n), LogValue::of_text(std::string(from))});
}

}  // namespace

bool RefusalLog::admit(std::string_view what, std::string_view source, base::Clock::Monotonic now) {
  throttle_.drain(now, [](const std::string* key, std::uint64_t n) {
    if (key) {
      const auto [kind, from] = split_key(*key);
      write_summary(kind, n, from);
    } else {
      // Without a key the count belongs to no single kind or source.
      write_summary("Refused input", n, "other sources");
    }
  });
  std::string key(what);
  key.push_back('\0');
  key.append(source);
  const auto verdict = throttle_.note(key, now);
  if (verdict.earlier_suppressed) write_summary(what, verdict.earlier_suppressed, source);
  return verdict.write;
}

}  // namespace logging
