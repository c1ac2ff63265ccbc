#include "service_client/built_service_config.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/encoding.hpp"
#include "base/fatal.hpp"

namespace service_client {
namespace {

// CMake has checked the keys' form when it was configured.
[[maybe_unused]] std::array<std::uint8_t, 32> key_of(std::string_view hex) {
  auto bytes = base::from_hex(hex);
  base::ensure(bytes.has_value() && bytes->size() == 32, "a configured service key is 64 hex digits");
  std::array<std::uint8_t, 32> key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

std::mutex chosen_mu;
std::optional<ServiceConfig>& chosen() {
  static std::optional<ServiceConfig> config;
  return config;
}

}  // namespace

void run_against_service(ServiceConfig config) {
  std::scoped_lock lock(chosen_mu);
  chosen() = std::move(config);
}

ServiceConfig built_service_config() {
  {
    std::scoped_lock lock(chosen_mu);
    if (chosen()) return *chosen();
  }
  ServiceConfig config = shipped_service_config();
#ifdef QORVAT_ZEMK_URL
  config.base_url = QORVAT_ZEMK_URL;
#endif
#ifdef QORVAT_ZEMK_CA_FILE
  config.ca_file = QORVAT_ZEMK_CA_FILE;
#endif
#ifdef QORVAT_ZEMK_SIGNING_KEY
  config.signing_key = key_of(QORVAT_ZEMK_SIGNING_KEY);
#endif
#ifdef QORVAT_ZEMK_SEALING_KEY
  config.sealing_key = key_of(QORVAT_ZEMK_SEALING_KEY);
#endif
  return config;
}

bool built_for_development() {
  const ServiceConfig built = built_service_config();
  const ServiceConfig shipped = shipped_service_config();
  return built.base_url != shipped.base_url || built.ca_file != shipped.ca_file ||
         built.signing_key != shipped.signing_key || built.sealing_key != shipped.sealing_key;
}

}  // namespace service_client
