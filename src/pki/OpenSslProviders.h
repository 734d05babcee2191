#pragma once

// Loads OpenSSL's "legacy" and "default" providers once per process (PKCS#12 files use
// RC2-40 certificate bags, which only "legacy" offers) and unloads them at exit.
class OpenSslProviders {
 public:
  static bool ensureLoaded();
};
