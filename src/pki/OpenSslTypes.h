/*
 * Defines the unique_ptr aliases through which the certificate code owns OpenSSL objects. Plain
 * objects use one Deleter template that is given the matching free function, while stacks have
 * deleters of their own because their elements must be freed as well. A handle takes over exactly
 * one reference, so a pointer that is only borrowed must get a reference of its own before it is
 * put into one.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

// Owning handles for OpenSSL objects: every path releases what it took.
namespace ossl {
// The free function is part of the type, so a handle stores nothing but the pointer and cannot be
// paired with the wrong function at run time.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T *p) const {
    Free(p);
  }
};

struct X509StackDeleter {
  // Frees the elements and then the stack, so the stack must own a reference to each certificate
  // in it.
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using X509ReqPtr = std::unique_ptr<X509_REQ, Deleter<X509_REQ_free>>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PKeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7_free>>;
}  // namespace ossl

// --- Key pairs, requests, PKCS#12 and PKCS#7 -------------------------------------------
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/x509v3.h>

namespace ossl {
// OPENSSL_free is a macro and cannot be a template argument; this function gives Deleter something
// to name.
inline void freeBytes(void *p) {
  OPENSSL_free(p);
}

using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using BasicConstraintsPtr = std::unique_ptr<BASIC_CONSTRAINTS, Deleter<BASIC_CONSTRAINTS_free>>;
// Buffers that OpenSSL allocates for us (i2d output, hex texts, UTF-8 conversions).
using Bytes = std::unique_ptr<unsigned char, Deleter<freeBytes>>;
using Chars = std::unique_ptr<char, Deleter<freeBytes>>;
}  // namespace ossl

namespace ossl {
// As with certificates, the bags go with their stack, so a bag pushed onto it must be released by
// its former handle.
struct SafeBagStackDeleter {
  void operator()(STACK_OF(PKCS12_SAFEBAG) * s) const {
    sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free);
  }
};
struct Pkcs7StackDeleter {
  void operator()(STACK_OF(PKCS7) * s) const { sk_PKCS7_pop_free(s, PKCS7_free); }
};

using SafeBagPtr = std::unique_ptr<PKCS12_SAFEBAG, Deleter<PKCS12_SAFEBAG_free>>;
using SafeBagStackPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), SafeBagStackDeleter>;
using Pkcs7StackPtr = std::unique_ptr<STACK_OF(PKCS7), Pkcs7StackDeleter>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO_free>>;
}  // namespace ossl
