#include "gateway/ErrorMessages.h"

#include <QFile>
#include <QHash>

#include "common/FailureCauseText.h"

namespace {
// Lines of the form  52109=text ; "#" starts a comment line.
QHash<QString, QString> loadTable() {
  QHash<QString, QString> table;
  QFile file(QStringLiteral(":/VAROErrMsg.strings"));
  if (!file.open(QIODevice::ReadOnly)) return table;
  const QString content = QString::fromUtf8(file.readAll());
  for (const QString &line : content.split(u'\n')) {
    const QString trimmed = line.trimmed();
    const qsizetype eq = trimmed.indexOf(u'=');
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') || eq < 1) continue;
    table.insert(trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed());
  }
  return table;
}
}  // namespace

QString ErrorMessages::lookup(int32_t code) {
  // A failed write's code says all there is: its text is the cause's.
  if (const auto cause = FailureCauseText::causeOfCode(code)) {
    return FailureCauseText::text(Failure{*cause, {}});
  }
  static const QHash<QString, QString> table = loadTable();
  const QString key = QString::number(code);
  return table.value(key, key);
}
