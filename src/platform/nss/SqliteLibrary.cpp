#include "platform/nss/SqliteLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {
template <typename F>
bool resolve(void *library, const char *name, F *function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}

std::optional<SqliteLibrary> open() {
  // Never closed: the functions are kept for the process.
  void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) return std::nullopt;
  SqliteLibrary api{};
  const bool complete = resolve(library, "sqlite3_open_v2", &api.open_v2) &&
                        resolve(library, "sqlite3_close", &api.close) &&
                        resolve(library, "sqlite3_busy_timeout", &api.busy_timeout) &&
                        resolve(library, "sqlite3_exec", &api.exec);
  if (!complete) return std::nullopt;
  return api;
}
}  // namespace

const SqliteLibrary *SqliteLibrary::get() {
  // Set once, by the first caller, and read-only from then on.
  static const std::optional<SqliteLibrary> loaded = open();
  return loaded ? &*loaded : nullptr;
}
