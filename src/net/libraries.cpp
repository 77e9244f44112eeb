#include "net/libraries.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>

namespace orvik::net {

void init_libraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // First, so that curl's own set-up of the crypto library finds it already initialised.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

}  // namespace orvik::net
