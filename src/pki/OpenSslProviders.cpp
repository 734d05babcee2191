#include "pki/OpenSslProviders.h"

#include <openssl/provider.h>

#include <memory>

namespace {
struct ProviderUnloader {
  void operator()(OSSL_PROVIDER *provider) const { OSSL_PROVIDER_unload(provider); }
};
using ProviderPtr = std::unique_ptr<OSSL_PROVIDER, ProviderUnloader>;

// Held for the life of the process and unloaded at exit. Loading initialises OpenSSL first,
// so its own clean-up is registered earlier and runs after this unloading.
struct LoadedProviders {
  ProviderPtr legacy{OSSL_PROVIDER_load(nullptr, "legacy")};
  ProviderPtr defaults{OSSL_PROVIDER_load(nullptr, "default")};
};
}  // namespace

bool OpenSslProviders::ensureLoaded() {
  static const LoadedProviders providers;
  return providers.legacy != nullptr && providers.defaults != nullptr;
}
