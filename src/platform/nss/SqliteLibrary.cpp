/*
 * Loads SQLite at run time into a small table of functions, on the first call to get. Success or
 * failure is kept for the rest of the process.
 */
#include "platform/nss/SqliteLibrary.h"

#include <optional>

#include "common/DynamicLibrary.h"

namespace {
using DynamicLibrary::resolve;

std::optional<SqliteLibrary> open() {
  void *library = DynamicLibrary::open("libsqlite3.so.0");
  if (!library) return std::nullopt;
  SqliteLibrary api{};
  const bool complete = resolve(library, "sqlite3_open_v2", &api.open_v2) &&
                        resolve(library, "sqlite3_close", &api.close) &&
                        resolve(library, "sqlite3_busy_timeout", &api.busy_timeout) &&
                        resolve(library, "sqlite3_exec", &api.exec);
  // One missing function discards the whole table, so callers need to test just the pointer from
  // get.
  if (!complete) return std::nullopt;
  return api;
}
}  // namespace

const SqliteLibrary *SqliteLibrary::get() {
  // Set once, by the first caller, and read-only from then on.
  static const std::optional<SqliteLibrary> loaded = open();
  return loaded ? &*loaded : nullptr;
}
