// OpenSSL frees its tables from an exit handler by default. Workers the
// program leaves to end with the process (a key generation at quit) may still
// be inside OpenSSL then, and would read freed tables. Its tables stay for
// the process's whole life instead; the system takes them back at exit.
//
// Linked as an object into every program that links the library (see
// CMakeLists.txt), so the constructor runs before anything asks OpenSSL.

#include <openssl/crypto.h>

namespace {

[[gnu::constructor]] void keep_openssl_until_the_process_ends() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

}  // namespace
