#pragma once
// The service settings this build was configured with: the shipped ones, or,
// in a development build, those its CMake options name (QORVAT_ZEMK_URL,
// QORVAT_ZEMK_CA_FILE, QORVAT_ZEMK_SIGNING_KEY, QORVAT_ZEMK_SEALING_KEY; each
// left empty keeps the shipped value). They reach one source file alone, so
// the rest of the build is the same for every configuration.

#include "service_client/service_config.hpp"

namespace service_client {

ServiceConfig built_service_config();

// True when an option (or a test program's choice below) moved the build away
// from the shipped service.
bool built_for_development();

// Runs this process against the service `config` names instead of the built one:
// for test programs that start the whole program against a service of their own
// (the shipped program never calls it). Call it before anything reads the settings.
void run_against_service(ServiceConfig config);

}  // namespace service_client
