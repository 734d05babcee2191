/*
 * Collects results and writes them to stdout in one go, as text or as a single JSON object. Errors
 * bypass the collected data and go straight to stderr, so stdout carries only results.
 */
#include "cli/CliOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

void CliOutput::add(const QString &key, const QString &value) {
  fields_.append({key, value});
}

void CliOutput::addLine(const QString &key, const QString &line) {
  lines_.append({key, line});
}

void CliOutput::print() const {
  QByteArray out;
  if (json_) {
    QJsonObject object;
    // A key added twice keeps its last value in JSON, while the text form prints both lines.
    for (const auto &[key, value] : fields_) object.insert(key, value);
    for (const auto &[key, line] : lines_) {
      // toArray returns a copy, empty for a new key, so the grown array has to be inserted again.
      // A line key must differ from the field keys or it would replace that field.
      QJsonArray array = object.value(key).toArray();
      array.append(line);
      object.insert(key, array);
    }
    out = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
  } else {
    for (const auto &[key, value] : fields_) {
      QString flat = value;
      // Line breaks become spaces so that each field stays on one line: "a\nb" prints as "a b".
      flat.replace(u'\n', u' ');
      out += (key + u'=' + flat + u'\n').toUtf8();
    }
    for (const auto &entry : lines_) out += (entry.second + u'\n').toUtf8();
  }
  fwrite(out.constData(), 1, size_t(out.size()), stdout);
  fflush(stdout);
}

void CliOutput::error(const QString &message, int code) {
  QString line = QStringLiteral("varo-cli: ") + message;
  // Breaks inside the message are removed before the final one is added, keeping each error to a
  // single line.
  line.replace(u'\n', QString());
  if (code != 0) line += QStringLiteral(" (%1)").arg(code);
  const QByteArray bytes = (line + u'\n').toUtf8();
  fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  fflush(stderr);
}
