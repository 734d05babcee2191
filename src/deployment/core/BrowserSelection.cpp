/*
 * Marks which discovered browsers are chosen by default, from a mode and a comma-separated list of
 * names. defaultSelected sets all records to "N", then walks the list and turns matches to "Y";
 * selectedOnly filters on that mark.
 */
#include "deployment/core/BrowserSelection.h"

#include <QStringList>

#include "platform/ApplicationRegistry.h"

namespace {
const QString kAll = QStringLiteral("ALL");
const QString kDefault = QStringLiteral("DEFAULT");
const QString kYes = QStringLiteral("Y");
const QString kSelected = QStringLiteral("selected");

// Stops at the first match, so of two records with the same value only one is marked.
void selectFirst(BrowserInfoList &records, const QString &key, const QString &value) {
  for (BrowserInfo &record : records) {
    if (record.value(key) == value) {
      record.insert(kSelected, kYes);
      return;
    }
  }
}

// One entry that is not "ALL": "DEFAULT" or a browser name.
void applyEntry(BrowserInfoList &records, const QString &entry) {
  if (entry == kDefault) {
    selectFirst(records, QStringLiteral("defaultBrowser"), kYes);
    return;
  }
  const QString identifier = BrowserSelection::identifierForName(entry);
  // The guard keeps an unknown name from matching a record that has no "bundleId", whose value
  // would be empty too.
  if (!identifier.isEmpty()) selectFirst(records, QStringLiteral("bundleId"), identifier);
}
}  // namespace

QString BrowserSelection::identifierForName(const QString &name) {
  if (name == QLatin1String("Safari")) return QLatin1String(ApplicationRegistry::kSafari);
  if (name == QLatin1String("Chrome")) return QLatin1String(ApplicationRegistry::kChrome);
  if (name == QLatin1String("FireFox")) return QLatin1String(ApplicationRegistry::kFirefox);
  return QString("");  // "Internet Explorer", "Microsoft Edge", "Chrome64" and unknown names
}

BrowserInfoList BrowserSelection::defaultSelected(
    const std::optional<QString> &mode, const std::optional<QString> &selectedBrowser,
    const std::optional<BrowserInfoList> &discovered) {
  // Entries are not trimmed: in "Chrome, Safari" the second is " Safari" and matches nothing.
  const QStringList entries = selectedBrowser ? selectedBrowser->split(u',') : QStringList();
  BrowserInfoList records = discovered.value_or(BrowserInfoList());
  for (BrowserInfo &record : records) record.insert(kSelected, QStringLiteral("N"));
  const bool multiple = mode == QStringLiteral("M") || mode == QStringLiteral("N");
  for (const QString &entry : entries) {
    if (entry == kAll) {
      if (!multiple) continue;
      for (BrowserInfo &record : records) record.insert(kSelected, kYes);
      break;
    }
    applyEntry(records, entry);
    // The first entry other than "ALL" uses up the single choice even if it matches nothing:
    // "ALL,Chrome,Safari" marks Chrome, "Microsoft Edge,Chrome" marks none.
    if (!multiple) break;
  }
  return records;
}

BrowserInfoList BrowserSelection::selectedOnly(const BrowserInfoList &records) {
  BrowserInfoList out;
  for (const BrowserInfo &record : records) {
    if (record.value(QStringLiteral("selected")) == QLatin1String("Y")) out << record;
  }
  return out;
}
