/*
 * Rewrites text by walking the matches in order and copying the stretches between them, with each
 * match expanded from the template. Path splitting is that same replacement with a fixed pattern,
 * while time texts translate the pattern for Qt first.
 */
#include "common/RegexText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {
QString expandTemplate(const QString &replacement, const QRegularExpressionMatch &match) {
  QString out;
  for (qsizetype i = 0; i < replacement.size(); ++i) {
    const QChar c = replacement.at(i);
    // "\$1" yields a literal "$1"; a backslash at the very end is kept.
    if (c == u'\\' && i + 1 < replacement.size()) {
      out += replacement.at(++i);
    } else if (c == u'$' && i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
      int group = 0;
      // Takes another digit only while the number is still a captured group: with two groups,
      // "$12" is group 1 followed by a literal 2.
      while (i + 1 < replacement.size() && replacement.at(i + 1).isDigit() &&
             group * 10 + replacement.at(i + 1).digitValue() <= match.lastCapturedIndex()) {
        group = group * 10 + replacement.at(++i).digitValue();
      }
      out += match.captured(group);
    } else {
      out += c;
    }
  }
  return out;
}

// The greedy first group runs to the last slash: "/a/b.txt" gives "/a" and "b.txt". A path that
// does not match comes back whole.
const QString kPathPattern = QStringLiteral("^(.*)/([^/]+)$");

// Qt's date patterns name milliseconds "z"; everything else the system uses is shared.
QString toQtDatePattern(const QString &unicodePattern) {
  QString out = unicodePattern;
  // Any run of S becomes three digits, so "ssSSS" turns into "sszzz".
  out.replace(QRegularExpression(QStringLiteral("S+")), QStringLiteral("zzz"));
  return out;
}
}  // namespace

QString RegexText::replace(const std::optional<QString> &text, const QString &pattern,
                           const QString &replacement) {
  if (!text) return QString("");
  const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
  if (!re.isValid()) return QString("");
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(*text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(*text).mid(last, m.capturedStart() - last);
    out += expandTemplate(replacement, m);
    last = m.capturedEnd();
  }
  out += QStringView(*text).mid(last);
  return out;
}

bool RegexText::match(const QString &text, const QString &pattern) {
  // Anchoring makes "ab" fail against "abc"; an invalid pattern gives false.
  const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
  return re.isValid() && re.match(text).hasMatch();
}

QString RegexText::folderOf(const QString &fullPath) {
  return replace(fullPath, kPathPattern, QStringLiteral("$1"));
}

QString RegexText::fileNameOf(const QString &fullPath) {
  return replace(fullPath, kPathPattern, QStringLiteral("$2"));
}

QString RegexText::currentTime(const QString &unicodePattern) {
  // The C locale keeps the text independent of the user's language settings.
  return QLocale::c().toString(QDateTime::currentDateTime(), toQtDatePattern(unicodePattern));
}
