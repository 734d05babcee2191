#pragma once

#include <nss.h>
#include <p12.h>
#include <pk11pub.h>
#include <secitem.h>

#include <memory>

// Owning handles for NSS objects: every path releases what it took, before the database's
// context is shut down (a leaked reference keeps NSS from shutting down).
namespace nss {
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T *p) const {
    Free(p);
  }
};

inline void freeItem(SECItem *item) {
  SECITEM_FreeItem(item, PR_TRUE);
}
inline void freeChars(char *text) {
  PORT_Free(text);
}
inline void shutdownContext(NSSInitContext *context) {
  NSS_ShutdownContext(context);
}

using ContextPtr = std::unique_ptr<NSSInitContext, Deleter<shutdownContext>>;
using SlotPtr = std::unique_ptr<PK11SlotInfo, Deleter<PK11_FreeSlot>>;
using CertPtr = std::unique_ptr<CERTCertificate, Deleter<CERT_DestroyCertificate>>;
using CertListPtr = std::unique_ptr<CERTCertList, Deleter<CERT_DestroyCertList>>;
using PrivateKeyPtr = std::unique_ptr<SECKEYPrivateKey, Deleter<SECKEY_DestroyPrivateKey>>;
using DecoderPtr = std::unique_ptr<SEC_PKCS12DecoderContext, Deleter<SEC_PKCS12DecoderFinish>>;
using ItemPtr = std::unique_ptr<SECItem, Deleter<freeItem>>;
using CharsPtr = std::unique_ptr<char, Deleter<freeChars>>;
}  // namespace nss
