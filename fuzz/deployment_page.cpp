// The deployment page: a template from the gateway with its marker replaced by the script
// made from the certificate record, and the page password from its format. Fields split at
// NUL bytes: template, cn, serial, issuer, subject, notBefore, notAfter, certHash, the two
// base64 texts, the password format and the identity number. Every value must come back
// unchanged from the script's JSON and never end the string or the script element.
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include "FuzzSupport.h"
#include "deployment/core/DeploymentPage.h"

namespace {
const char *const kRecordKeys[] = {"cn",        "serial",   "issuer",  "subject",
                                   "notBefore", "notAfter", "certHash"};

void checkStringContent(const QString &value) {
  const QString content = DeploymentPage::jsonStringContent(value);
  for (const QChar c : content) {
    fuzz::check(c.unicode() >= 0x20 && c != QChar(0x2028) && c != QChar(0x2029),
                "no line break or control character in a script string");
  }
  fuzz::check(!content.contains(QLatin1String("</")) && !content.contains(QLatin1String("<!--")),
              "a script string cannot end the script element");
  const QString literal = QStringLiteral("[\"") + content + QStringLiteral("\"]");
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(literal.toUtf8(), &error);
  fuzz::check(error.error == QJsonParseError::NoError && doc.isArray(),
              "a script string is one JSON string");
  fuzz::check(doc.array().at(0).toString() == value, "a script string reads back unchanged");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz::Fields fields(data, size);
  QMap<QString, QString> record;
  qsizetype index = 1;
  for (const char *key : kRecordKeys) record.insert(QString::fromLatin1(key), fields.text(index++));
  const QString p12 = fields.text(index++);
  const QString cert = fields.text(index++);
  for (const QString &value : record) checkStringContent(value);
  checkStringContent(p12);
  checkStringContent(cert);

  const QString pageTemplate = fields.text(0);
  (void)DeploymentPage::fill(pageTemplate, DeploymentPage::deployScript(record, p12, cert));
  (void)DeploymentPage::fill(pageTemplate, DeploymentPage::removeScript(record));
  (void)DeploymentPage::pagePassword(fields.text(index), fields.text(index + 1));
  return 0;
}
