/*
 * Opens the two NSS shared libraries at run time and fills a table of function pointers from them,
 * all or nothing. The first call to get runs open, and its result stays in a function-local static
 * that later callers share. A failed load is kept as well: nothing tries again in the same
 * process.
 */
#include "platform/nss/NssLibrary.h"

#include <optional>

#include "common/DynamicLibrary.h"

namespace {
using DynamicLibrary::resolve;

std::optional<NssLibrary> open() {
  // NSS keeps process-wide state from its first context on: opened for good.
  void *nss = DynamicLibrary::open("libnss3.so");
  // libsmime3 is tried after libnss3 has opened, so a null smime stands for either failure and one
  // test covers both.
  void *smime = nss ? DynamicLibrary::open("libsmime3.so") : nullptr;
  if (!smime) return std::nullopt;
  NssLibrary api{};
  // The members are named after the functions they hold.
#define VARO_RESOLVE(library, function) resolve(library, #function, &api.function)
  // Each line uses one name as symbol and as member: PORT_Free becomes resolve(nss, "PORT_Free",
  // &api.PORT_Free). A new function needs a member of that exact name and a line here, or its
  // pointer stays null from the value-initialised table.
  const bool complete =
      VARO_RESOLVE(nss, NSS_InitContext) && VARO_RESOLVE(nss, NSS_IsInitialized) &&
      VARO_RESOLVE(nss, NSS_ShutdownContext) && VARO_RESOLVE(nss, PK11_CheckUserPassword) &&
      VARO_RESOLVE(nss, PK11_DeleteTokenPrivateKey) && VARO_RESOLVE(nss, PK11_FindKeyByAnyCert) &&
      VARO_RESOLVE(nss, PK11_FreeSlot) && VARO_RESOLVE(nss, PK11_GetInternalKeySlot) &&
      VARO_RESOLVE(nss, PK11_GetLowLevelKeyIDForPrivateKey) && VARO_RESOLVE(nss, PK11_InitPin) &&
      VARO_RESOLVE(nss, PK11_IsLoggedIn) && VARO_RESOLVE(nss, PK11_ListCertsInSlot) &&
      VARO_RESOLVE(nss, PK11_NeedLogin) && VARO_RESOLVE(nss, PK11_NeedUserInit) &&
      VARO_RESOLVE(nss, PK11_SetPasswordFunc) && VARO_RESOLVE(nss, CERT_DestroyCertList) &&
      VARO_RESOLVE(nss, CERT_DestroyCertificate) && VARO_RESOLVE(nss, CERT_DupCertificate) &&
      VARO_RESOLVE(nss, CERT_GetCertTimes) && VARO_RESOLVE(nss, CERT_GetCommonName) &&
      VARO_RESOLVE(nss, CERT_GetDefaultCertDB) && VARO_RESOLVE(nss, CERT_NewTempCertificate) &&
      VARO_RESOLVE(nss, SEC_DeletePermCertificate) && VARO_RESOLVE(nss, SECKEY_DestroyPrivateKey) &&
      VARO_RESOLVE(nss, SECITEM_AllocItem) && VARO_RESOLVE(nss, SECITEM_FreeItem) &&
      VARO_RESOLVE(nss, SECITEM_ItemsAreEqual) && VARO_RESOLVE(nss, PORT_Free) &&
      VARO_RESOLVE(nss, PORT_GetError) && VARO_RESOLVE(smime, SEC_PKCS12EnableCipher) &&
      VARO_RESOLVE(smime, SEC_PKCS12DecoderStart) && VARO_RESOLVE(smime, SEC_PKCS12DecoderUpdate) &&
      VARO_RESOLVE(smime, SEC_PKCS12DecoderVerify) &&
      VARO_RESOLVE(smime, SEC_PKCS12DecoderRenameCertNicknames) &&
      VARO_RESOLVE(smime, SEC_PKCS12DecoderValidateBags) &&
      VARO_RESOLVE(smime, SEC_PKCS12DecoderImportBags) &&
      VARO_RESOLVE(smime, SEC_PKCS12DecoderFinish);
#undef VARO_RESOLVE
  // A partly filled table is dropped, so a caller with a non-null table need not test its members.
  if (!complete) return std::nullopt;
  return api;
}
}  // namespace

const NssLibrary *NssLibrary::get() {
  // Set once, by the first caller, and read-only from then on.
  static const std::optional<NssLibrary> loaded = open();
  return loaded ? &*loaded : nullptr;
}
