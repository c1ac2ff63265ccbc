#pragma once
// What every libcurl handle of the program is set up with: the library started
// once, and a request that goes only to the configured address over a
// certificate-checked connection.

#include <string>

typedef void CURL;

namespace service_client {

// Starts libcurl once for the process; safe from any thread.
void curl_start_once();

// Sets `protocols` (libcurl's list form, e.g. "https"), no redirects, no proxy
// from the environment, peer and host name checked against the CA in `ca_pem`
// (else the file `ca_file`, else the system's), no signals, and close-on-exec
// sockets.
void curl_set_checked_endpoint(CURL* curl, const char* protocols, const std::string& ca_pem,
                               const std::string& ca_file);

}  // namespace service_client
