/*
 * Produces the text of a page from a template. deployScript and removeScript write a certInfo
 * object as script text, passing each value through jsonStringContent to escape it; fill then puts
 * that text where the marker stands. pagePassword is separate and only substitutes a user number
 * into a format.
 */
#include "deployment/core/DeploymentPage.h"

#include <QStringList>
#include <algorithm>

namespace {
QString member(const char *key, const QString &value, bool comma) {
  // All three go in with one arg call, so a "%1" inside a value stays as it is; chained calls
  // would replace it.
  return QStringLiteral("\"%1\":\"%2\"%3\n")
      .arg(QLatin1String(key), DeploymentPage::jsonStringContent(value),
           comma ? QStringLiteral(",") : QString());
}
}  // namespace

QString DeploymentPage::deployScript(const QMap<QString, QString> &certRecord,
                                     const QString &b64P12Cert, const QString &b64Cert) {
  QString script = QStringLiteral("var certInfo={\n\"opType\":\"deploy\",\n");
  script += member("cn", certRecord.value(QStringLiteral("cn")), true);
  script += member("serial", certRecord.value(QStringLiteral("serial")), true);
  script += member("issuer", certRecord.value(QStringLiteral("issuer")), true);
  script += member("subject", certRecord.value(QStringLiteral("subject")), true);
  script += member("notBefore", certRecord.value(QStringLiteral("notBefore")), true);
  script += member("notAfter", certRecord.value(QStringLiteral("notAfter")), true);
  script += member("certfinger", certRecord.value(QStringLiteral("certHash")), true);
  script += member("b64P12Cert", b64P12Cert, true);
  // The comma after the last member is valid in a JavaScript object literal, though not in JSON.
  script += member("certb64", b64Cert, true);
  return script + QStringLiteral("};");
}

QString DeploymentPage::removeScript(const QMap<QString, QString> &description) {
  QString script = QStringLiteral("var certInfo={\n\"opType\":\"remove\",\n");
  script += member("cn", description.value(QStringLiteral("cn")), true);
  script += member("issuer", description.value(QStringLiteral("issuer")), false);
  return script + QStringLiteral("};");
}

std::optional<QString> DeploymentPage::fill(const QString &pageTemplate, const QString &script) {
  const QLatin1String marker(kMarker);
  const qsizetype markers = pageTemplate.count(marker);
  const qsizetype growth = std::max<qsizetype>(script.size() - marker.size(), 0);
  // Dividing the room left by the number of markers avoids a product that could overflow. A
  // 216-character template with two markers leaves 16777000 / 2 = 8388500 per marker; a
  // 5016-character script in place of the 16-character marker adds 5000 and passes.
  if (markers > 0 && growth > (kMaxPageChars - pageTemplate.size()) / markers) return std::nullopt;
  // Needed for a template without markers, which the check above skips.
  if (pageTemplate.size() > kMaxPageChars) return std::nullopt;
  QString page = pageTemplate;
  return page.replace(marker, script);
}

QString DeploymentPage::pagePassword(const std::optional<QString> &format,
                                     const QString &userIdno) {
  QString password = format.value_or(QString(""));
  return password.replace(QStringLiteral("#certUserId#"), userIdno);
}

QString DeploymentPage::jsonStringContent(const QString &value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    switch (c.unicode()) {
      case '"':
        out += QStringLiteral("\\\"");
        break;
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case 0x2028:
        out += QStringLiteral("\\u2028");
        break;  // line terminators in script text
      case 0x2029:
        out += QStringLiteral("\\u2029");
        break;
      // Only these two sequences are changed; the "<" in "a<b" stays. At the end of the value mid
      // returns an empty string, so a final "<" stays too.
      case '<':
        // "</" could close the script element, "<!--" change how the rest of it is read.
        if (value.mid(i + 1, 1) == QLatin1String("/") ||
            value.mid(i + 1, 3) == QLatin1String("!--")) {
          out += QStringLiteral("\\u003C");
        } else {
          out += c;
        }
        break;
      default:
        if (c.unicode() < 0x20) {
          // The remaining control characters become four hex digits: 0x07 gives a backslash, "u"
          // and "0007".
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
          out += c;
        }
    }
  }
  return out;
}
