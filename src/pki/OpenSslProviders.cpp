#include "pki/OpenSslProviders.h"

#include <openssl/provider.h>

bool OpenSslProviders::ensureLoaded() {
  static const bool loaded = [] {
    OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER *defaults = OSSL_PROVIDER_load(nullptr, "default");
    return legacy != nullptr && defaults != nullptr;
  }();
  return loaded;
}
