#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The text of a deployment page: the template with its marker replaced by the certInfo script.
class DeploymentPage {
 public:
  static constexpr const char *kMarker = "#importCertInfo#";

  // The installation script from the certificate record, the PKCS#12 (DER, base64) under the
  // page password and the certificate (DER, base64).
  static QString deployScript(const QMap<QString, QString> &certRecord, const QString &b64P12Cert,
                              const QString &b64Cert);
  // The removal script from the gateway's certificate description.
  static QString removeScript(const QMap<QString, QString> &description);
  // Far above any real page; a template whose markers would multiply the script past it is
  // not built at all.
  static constexpr qsizetype kMaxPageChars = qsizetype(16) << 20;

  // Every marker replaced by the script, literally; none when the page would exceed
  // kMaxPageChars.
  static std::optional<QString> fill(const QString &pageTemplate, const QString &script);
  // The format with every "#certUserId#" replaced by the identity number.
  static QString pagePassword(const std::optional<QString> &format, const QString &userIdno);

  // A value as the inside of a JSON string literal that can end neither the string nor the
  // script element; ordinary values come back unchanged.
  static QString jsonStringContent(const QString &value);
};
