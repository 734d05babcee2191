/*
 * Loads libcurl at run time and fills a table of function pointers through which it is called.
 * get() runs open() on its first call and keeps the outcome, good or bad, for the rest of the
 * process. open() is all or nothing: it hands out a table only when each function was found and
 * curl's global initialisation succeeded.
 */
#include "common/CurlLibrary.h"

#include <optional>

#include "common/DynamicLibrary.h"

namespace {
using DynamicLibrary::resolve;

std::optional<CurlLibrary> open() {
  // Never closed: libcurl keeps process-wide state (and OpenSSL's) from its initialisation on.
  void *library = DynamicLibrary::open("libcurl.so.4");
  if (!library) return std::nullopt;
  CurlLibrary api{};
  // The chain stops at the first missing name. The pointers after it stay null from the empty
  // initialiser, and the incomplete table is dropped below.
  const bool complete = resolve(library, "curl_global_init", &api.global_init) &&
                        resolve(library, "curl_easy_init", &api.easy_init) &&
                        resolve(library, "curl_easy_cleanup", &api.easy_cleanup) &&
                        resolve(library, "curl_easy_setopt", &api.easy_setopt) &&
                        resolve(library, "curl_easy_getinfo", &api.easy_getinfo) &&
                        resolve(library, "curl_share_init", &api.share_init) &&
                        resolve(library, "curl_share_setopt", &api.share_setopt) &&
                        resolve(library, "curl_share_cleanup", &api.share_cleanup) &&
                        resolve(library, "curl_multi_init", &api.multi_init) &&
                        resolve(library, "curl_multi_cleanup", &api.multi_cleanup) &&
                        resolve(library, "curl_multi_add_handle", &api.multi_add_handle) &&
                        resolve(library, "curl_multi_remove_handle", &api.multi_remove_handle) &&
                        resolve(library, "curl_multi_perform", &api.multi_perform) &&
                        resolve(library, "curl_multi_poll", &api.multi_poll) &&
                        resolve(library, "curl_multi_info_read", &api.multi_info_read) &&
                        resolve(library, "curl_slist_append", &api.slist_append) &&
                        resolve(library, "curl_slist_free_all", &api.slist_free_all) &&
                        resolve(library, "curl_url", &api.url) &&
                        resolve(library, "curl_url_cleanup", &api.url_cleanup) &&
                        resolve(library, "curl_url_set", &api.url_set) &&
                        resolve(library, "curl_url_get", &api.url_get) &&
                        resolve(library, "curl_free", &api.free);
  // Already loaded by libcurl, so this only finds it; linking it would load it at start.
  void *tls = DynamicLibrary::open("libssl.so.3");
  // The order matters: global_init is called last, when its own pointer and all the others are
  // known to be set.
  if (!complete || !tls || !resolve(tls, "SSL_CTX_set1_cert_store", &api.ssl_ctx_set1_cert_store) ||
      api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return std::nullopt;
  }
  return api;
}
}  // namespace

// C++ runs the initialiser of a local static once, and threads arriving meanwhile wait for it. A
// failure is kept too: later calls return nullptr without another try.
const CurlLibrary *CurlLibrary::get() {
  // Set once, by the first caller, and read-only from then on.
  static const std::optional<CurlLibrary> loaded = open();
  return loaded ? &*loaded : nullptr;
}
