#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Data on stdout as key=value lines, or one JSON object of string values.
class CliOutput {
 public:
  explicit CliOutput(bool json) : json_(json) {}
  bool json() const { return json_; }
  void add(const QString &key, const QString &value);
  // A line printed as it is after the fields; in JSON, one entry of the array under the key.
  void addLine(const QString &key, const QString &line);
  void print() const;
  // "varo-cli: <message> (<code>)" on stderr; no code when it is 0.
  static void error(const QString &message, int code = 0);

 private:
  bool json_;
  QList<QPair<QString, QString>> fields_;
  QList<QPair<QString, QString>> lines_;
};
