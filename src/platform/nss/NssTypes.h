#pragma once

#include <memory>

#include "platform/nss/NssLibrary.h"

// Owning handles for NSS objects: every path releases what it took, before the database's
// context is shut down (a leaked reference keeps NSS from shutting down).
namespace nss {
// The opened library, where an NSS object (or a slot) is at hand: only a session could have
// made it, and a session opens only with the library loaded.
inline const NssLibrary &api() {
  return *NssLibrary::get();
}

// NSS's objects go back through the opened library.
template <auto Member>
struct Release {
  template <typename T>
  void operator()(T *p) const {
    (api().*Member)(p);
  }
};

// An item goes with its own storage.
struct FreeItem {
  void operator()(SECItem *item) const { api().SECITEM_FreeItem(item, PR_TRUE); }
};

using ContextPtr = std::unique_ptr<NSSInitContext, Release<&NssLibrary::NSS_ShutdownContext>>;
using SlotPtr = std::unique_ptr<PK11SlotInfo, Release<&NssLibrary::PK11_FreeSlot>>;
using CertPtr = std::unique_ptr<CERTCertificate, Release<&NssLibrary::CERT_DestroyCertificate>>;
using CertListPtr = std::unique_ptr<CERTCertList, Release<&NssLibrary::CERT_DestroyCertList>>;
using PrivateKeyPtr =
    std::unique_ptr<SECKEYPrivateKey, Release<&NssLibrary::SECKEY_DestroyPrivateKey>>;
using DecoderPtr =
    std::unique_ptr<SEC_PKCS12DecoderContext, Release<&NssLibrary::SEC_PKCS12DecoderFinish>>;
using ItemPtr = std::unique_ptr<SECItem, FreeItem>;
using CharsPtr = std::unique_ptr<char, Release<&NssLibrary::PORT_Free>>;
}  // namespace nss
