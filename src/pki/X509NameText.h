#pragma once

#include <openssl/x509.h>

#include <QString>

// Texts of a distinguished name: one attribute's value, and the one-line form
// "CN=.., OU=.., O=.., L=.., S=.., C=.." that the gateway and our comparisons use.
class X509NameText {
 public:
  // First entry of the attribute type (an OpenSSL NID); "" when there is none or it is empty.
  static QString entry(const X509_NAME *name, int nid);
  // CN always; OU, O, L, S and C only when not "", in that fixed order; values unescaped.
  static QString oneLine(const X509_NAME *name);
};
