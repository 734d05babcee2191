#pragma once

#include <dlfcn.h>

// A library opened on first use rather than linked, and its functions looked up by name.
namespace DynamicLibrary {
// Never closed: what these libraries set up stays for the process. nullptr when it is missing.
inline void *open(const char *soname) {
  return dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// True when the library has the function; *function then holds it.
template <typename F>
bool resolve(void *library, const char *name, F *function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}
}  // namespace DynamicLibrary
