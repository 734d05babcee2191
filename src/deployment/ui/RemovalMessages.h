#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "common/BrowserInfo.h"
#include "pki/RSAUtility.h"
#include "platform/nss/NssDatabase.h"

// What removing the certificate from the browsers says: the question before (which
// certificate, which browsers) and the outcome after, browser by browser.
class RemovalMessages {
 public:
  static QString question(const CertInfo &described, const BrowserInfoList &browsers);
  // The databases' outcomes, and the browsers the removal page was opened in (code 0) or why
  // no page was made.
  static QString result(const NssReport &report, int32_t pageCode, const BrowserInfoList &browsers);
  static QStringList namesOf(const BrowserInfoList &browsers);
};
