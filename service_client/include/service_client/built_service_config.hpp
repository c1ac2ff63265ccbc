#pragma once
// The service settings this build was configured with: the shipped ones, or,
// in a development build, those its CMake options name (QORVAT_ZEMK_URL,
// QORVAT_ZEMK_CA_FILE, QORVAT_ZEMK_SIGNING_KEY, QORVAT_ZEMK_SEALING_KEY; each
// left empty keeps the shipped value). They reach one source file alone, so
// the rest of the build is the same for every configuration.

#include "service_client/service_config.hpp"

namespace service_client {

ServiceConfig built_service_config();

// True when an option moved the build away from the shipped service.
bool built_for_development();

}  // namespace service_client
