#pragma once

#include <cert.h>
#include <certdb.h>
#include <nss.h>
#include <p12.h>
#include <p12plcy.h>
#include <pk11pub.h>
#include <secitem.h>

// NSS, opened on the first database instead of at start: linked, its libraries cost the
// window's start-up a dozen million instructions of dynamic linking, for what only installing
// or removing a certificate uses. The members carry NSS's own names; the PORT_ and SECITEM_
// ones are libnss3's too (it forwards them to libnssutil3, which it brings).
struct NssLibrary {
  // libnss3
  decltype(&::NSS_InitContext) NSS_InitContext;
  decltype(&::NSS_IsInitialized) NSS_IsInitialized;
  decltype(&::NSS_ShutdownContext) NSS_ShutdownContext;
  decltype(&::PK11_CheckUserPassword) PK11_CheckUserPassword;
  decltype(&::PK11_DeleteTokenPrivateKey) PK11_DeleteTokenPrivateKey;
  decltype(&::PK11_FindKeyByAnyCert) PK11_FindKeyByAnyCert;
  decltype(&::PK11_FreeSlot) PK11_FreeSlot;
  decltype(&::PK11_GetInternalKeySlot) PK11_GetInternalKeySlot;
  decltype(&::PK11_GetLowLevelKeyIDForPrivateKey) PK11_GetLowLevelKeyIDForPrivateKey;
  decltype(&::PK11_InitPin) PK11_InitPin;
  decltype(&::PK11_IsLoggedIn) PK11_IsLoggedIn;
  decltype(&::PK11_ListCertsInSlot) PK11_ListCertsInSlot;
  decltype(&::PK11_NeedLogin) PK11_NeedLogin;
  decltype(&::PK11_NeedUserInit) PK11_NeedUserInit;
  decltype(&::PK11_SetPasswordFunc) PK11_SetPasswordFunc;
  decltype(&::CERT_DestroyCertList) CERT_DestroyCertList;
  decltype(&::CERT_DestroyCertificate) CERT_DestroyCertificate;
  decltype(&::CERT_DupCertificate) CERT_DupCertificate;
  decltype(&::CERT_GetCertTimes) CERT_GetCertTimes;
  decltype(&::CERT_GetCommonName) CERT_GetCommonName;
  decltype(&::CERT_GetDefaultCertDB) CERT_GetDefaultCertDB;
  decltype(&::CERT_NewTempCertificate) CERT_NewTempCertificate;
  decltype(&::SEC_DeletePermCertificate) SEC_DeletePermCertificate;
  decltype(&::SECKEY_DestroyPrivateKey) SECKEY_DestroyPrivateKey;
  decltype(&::SECITEM_AllocItem) SECITEM_AllocItem;
  decltype(&::SECITEM_FreeItem) SECITEM_FreeItem;
  decltype(&::SECITEM_ItemsAreEqual) SECITEM_ItemsAreEqual;
  decltype(&::PORT_Free) PORT_Free;
  decltype(&::PORT_GetError) PORT_GetError;
  // libsmime3
  decltype(&::SEC_PKCS12EnableCipher) SEC_PKCS12EnableCipher;
  decltype(&::SEC_PKCS12DecoderStart) SEC_PKCS12DecoderStart;
  decltype(&::SEC_PKCS12DecoderUpdate) SEC_PKCS12DecoderUpdate;
  decltype(&::SEC_PKCS12DecoderVerify) SEC_PKCS12DecoderVerify;
  decltype(&::SEC_PKCS12DecoderRenameCertNicknames) SEC_PKCS12DecoderRenameCertNicknames;
  decltype(&::SEC_PKCS12DecoderValidateBags) SEC_PKCS12DecoderValidateBags;
  decltype(&::SEC_PKCS12DecoderImportBags) SEC_PKCS12DecoderImportBags;
  decltype(&::SEC_PKCS12DecoderFinish) SEC_PKCS12DecoderFinish;

  // The libraries, opened once for the process; nullptr when one cannot be opened or lacks a
  // function.
  static const NssLibrary *get();
};
