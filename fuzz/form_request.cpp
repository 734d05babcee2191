// A request body as the development gateway receives it: the form parsed strictly, then each
// value decrypted under the gateway's test key (sign-in mode) and a session key.
#include <optional>

#include "FormRequest.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  (void)fuzz::gateway();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const auto form = FormRequest::parse(fuzz::bytesOf(data, size));
  if (!form) return 0;
  for (const auto mode : {FormRequest::Mode::PublicKey, FormRequest::Mode::Session}) {
    if (const auto plain = FormRequest::decrypt(*form, mode, fuzz::gateway(), fuzz::sessionKey())) {
      fuzz::check(plain->keys() == form->keys(), "decryption keeps every name");
    }
  }
  return 0;
}
