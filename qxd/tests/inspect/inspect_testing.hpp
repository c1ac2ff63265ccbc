#pragma once
// Helpers shared by the inspector's tests.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/encoding.hpp"
#include "qxd/inspect/inspect.hpp"
#include "qxd/inspect/spans.hpp"
#include "qxd/inspect/value_text.hpp"

namespace qxd::inspect_testing {

// The local time zone set to `zone` for the test's lifetime (TZ, then tzset).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A value's text with the colours removed.
inline std::string plain_value(const QxdType& v) { return strip_report_colours(inspect_value(v)); }

// A document's report with the colours removed, or its error.
inline std::string plain_report(base::ByteView doc) {
  const auto report = inspect_document(doc);
  return report ? strip_report_colours(*report) : "error: " + report.error();
}

inline std::string hex_of(base::ByteView b) { return base::to_hex(b); }

}  // namespace qxd::inspect_testing
