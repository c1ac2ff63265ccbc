// Interim: record documents need the Qxd value writer, section parser and builder,
// which are not in the tree yet. Until then no record can be built (so records
// are dropped, as for any record that fails to build) and no record is recognised.
#include "record_codec.hpp"

namespace logging::detail {

std::expected<base::Bytes, std::string> encode_log_record(Level, std::string_view,
                                                          std::span<const LogValue>, std::int64_t) {
  return std::unexpected(std::string("Log: record documents are not available"));
}

std::optional<RecordTime> header_time(base::ByteView) { return std::nullopt; }

std::optional<ScannedRecord> scan_record(base::ByteView, std::size_t) { return std::nullopt; }

}  // namespace logging::detail
