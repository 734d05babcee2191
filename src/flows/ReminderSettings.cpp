/*
 * Reads the reminder settings from the user's settings file and falls back to defaults where a
 * value is missing or unusable.
 */
#include "flows/ReminderSettings.h"

#include <QSettings>
#include <algorithm>

namespace {
// QSettings cannot be copied; returning it by value relies on the copy elision that C++17
// guarantees.
QSettings settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("varo"),
                   QStringLiteral("varo"));
}
}  // namespace

int ReminderSettings::withinDays() {
  bool ok = false;
  const int days = settings().value(QStringLiteral("reminder/withinDays")).toInt(&ok);
  // 0 is a valid setting; a negative or non-numeric one gives 30.
  return ok && days >= 0 ? days : kDefaultWithinDays;
}

QList<int> ReminderSettings::thresholds() {
  const QVariant value = settings().value(QStringLiteral("reminder/thresholds"));
  // QSettings reads "30, 14" as a list and "30" as one text.
  const QStringList texts = value.typeId() == QMetaType::QStringList
                                ? value.toStringList()
                                : value.toString().split(u',', Qt::SkipEmptyParts);
  QList<int> days;
  for (const QString &text : texts) {
    bool ok = false;
    const int day = text.trimmed().toInt(&ok);
    // Bad entries are skipped one by one: "7, x, 30, 7, 0" ends as 30, 7. The defaults step in
    // when nothing usable remains.
    if (ok && day > 0 && !days.contains(day)) days.append(day);
  }
  if (days.isEmpty()) days = {30, 14, 7, 3, 1};
  std::sort(days.begin(), days.end(), std::greater<>());
  return days;
}
