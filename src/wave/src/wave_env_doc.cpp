/*
 * Turns a wave's envelope and its four pk values into a one-section QXD document and back.
 * Encoding fails unless the envelope holds four bytes per bin. Parsing goes from verified header
 * to section to fields and gives nullopt at the first part that is absent or has the wrong type,
 * so a caller gets either a complete WaveEnv or nothing.
 */
#include "qorvat/wave/wave_env_doc.hpp"

#include <utility>
#include <vector>

#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/payloads.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"
#include "qxd/verified.hpp"

namespace qorvat::wave {
namespace {

constexpr std::string_view kSection = "wave_env";
constexpr std::uint32_t kStoredRate = 48000;

// The first match wins when a name repeats. The pointer leads into `s`, so it must not outlive the
// section.
const qxd::QxdField* field_named(const qxd::QxdSection& s, std::string_view name) {
  for (const qxd::QxdField& f : s.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::optional<std::uint64_t> first_unsigned(const qxd::QxdSection& s, std::string_view name) {
  const qxd::QxdField* f = field_named(s, name);
  if (!f || f->values.empty()) return std::nullopt;
  return f->values.front().as_u64();
}

}  // namespace

std::expected<base::Bytes, std::string> encode_wave_env(std::uint32_t shift, const std::array<std::uint64_t, 4>& pk,
                                                        std::uint64_t bins, base::ByteView env) {
  if (env.size() != 4 * bins) return std::unexpected(std::string("env holds ") + std::to_string(env.size()) +
                                                     " bytes for " + std::to_string(bins) + " bins");
  qxd::QxdSection section{std::string(kSection)};
  section.add_value("rate", qxd::QxdType::u(kStoredRate));
  // A shift of 10 is stored as 1024. The shift has to stay below 32: the parser narrows this value
  // to 32 bits, where 1 << 32 becomes zero and is refused.
  section.add_value("spb", qxd::QxdType::u(std::uint64_t{1} << shift));
  section.add_value("bins", qxd::QxdType::u(bins));
  section.add_field("pk", {qxd::QxdType::u(pk[0]), qxd::QxdType::u(pk[1]), qxd::QxdType::u(pk[2]), qxd::QxdType::u(pk[3])});
  section.add_value("env", qxd::QxdType::tensor(qxd::Tensor(qxd::Shape64{4, bins},
                                                            qxd::ElementList(std::vector<std::uint8_t>(env.begin(), env.end())))));
  qxd::QxdBuilder builder;
  builder.add_section(std::move(section));
  return builder.build();
}

std::optional<WaveEnv> parse_wave_env(base::ByteView document) {
  const auto header = qxd::parse_verified_header(document);
  if (!header) return std::nullopt;
  const auto section = qxd::QxdSection::parse_at(header->toc, document, header->header_length);
  if (!section || section->name != kSection) return std::nullopt;
  const auto rate = first_unsigned(*section, "rate");
  const auto spb = first_unsigned(*section, "spb");
  const auto bins = first_unsigned(*section, "bins");
  if (!rate || !spb || !bins) return std::nullopt;
  std::vector<std::uint64_t> pk;
  if (const qxd::QxdField* f = field_named(*section, "pk")) {
    for (const qxd::QxdType& v : f->values) {
      // A value that is not unsigned is dropped here, which leaves a four-value pk short and fails
      // the count check below.
      if (auto u = v.as_u64()) pk.push_back(*u);
    }
  }
  const qxd::QxdField* env = field_named(*section, "env");
  if (!env || env->values.empty()) return std::nullopt;
  const qxd::Tensor* tensor = env->values.front().get_if<qxd::Tensor>();
  if (!tensor) return std::nullopt;
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&tensor->data());
  if (!bytes) return std::nullopt;
  const auto spb32 = static_cast<std::uint32_t>(*spb);
  // The division is tested first because 4 * bins can wrap: with 12 bytes and bins of 2^62 + 3 the
  // product wraps to 12, but bins is above 12 / 4 = 3 and is refused.
  if (*bins == 0 || spb32 == 0 || pk.size() != 4 || *bins > bytes->size() / 4 || bytes->size() != 4 * *bins) {
    return std::nullopt;
  }
  WaveEnv out;
  out.env = std::make_shared<const base::Bytes>(*bytes);
  out.bins = *bins;
  out.pk = {pk[0], pk[1], pk[2], pk[3]};
  out.rate = static_cast<std::uint32_t>(*rate);
  out.spb = spb32;
  return out;
}

}  // namespace qorvat::wave
