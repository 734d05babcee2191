/*
 * Carries out the certificate operations on the databases that NssDatabaseLocator finds under the
 * home folder. Each database is handled by itself through access_, so a locked or failing one
 * yields its own outcome and the loop goes on. Installing also clears earlier certificates,
 * because it shares NssCertificateRenewal::install with the renewal path.
 */
#include "platform/nss/NssCertificateStores.h"

#include <QFile>

#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "platform/ApplicationRegistry.h"
#include "platform/nss/NssCertificateRemoval.h"
#include "platform/nss/NssCertificateRenewal.h"
#include "platform/nss/NssDatabaseLocator.h"
#include "platform/nss/NssPkcs12Import.h"

namespace {
// Status and reason are logged as enum positions, so reordering NssStatus or NssFailure changes
// what the log means: "status 6 reason 1" is Failed with NoDatabase.
void logOutcome(const SystemLog &log, const char *operation, const NssOutcome &outcome) {
  log.write(QStringLiteral("nss %1: status %2 reason %3")
                .arg(QLatin1String(operation))
                .arg(int(outcome.status))
                .arg(int(outcome.failure)));
}
}  // namespace

NssReport NssCertificateStores::install(const QString &pfxFilePath, const QString &pfxFilePwd,
                                        const QStringList &browsers) {
  NssReport report;
  const NssDatabaseList databases = NssDatabaseLocator(home_).forBrowsers(browsers);
  NssPkcs12Import::Input input;
  // The file is read once for all databases, and not at all when there are none.
  const bool readable =
      !databases.isEmpty() && NssPkcs12Import::read(pfxFilePath, pfxFilePwd, &input);
  for (const NssDatabase &database : databases) {
    if (!database.found) {
      report.append({database, NssStatus::Failed, NssFailure::NoDatabase});
    } else if (!readable) {
      report.append({database, NssStatus::Failed, NssFailure::UnreadableFile});
    } else {
      // No test is passed here, so a database held by a browser is reported as Locked without
      // looking inside.
      report.append(access_.run(
          database, database.createWhenMissing, [&](PK11SlotInfo *slot, NssFailure *failure) {
            return NssCertificateRenewal::install(services_.log(), slot, input, failure);
          }));
    }
    logOutcome(services_.log(), "install", report.last());
  }
  return report;
}

NssReport NssCertificateStores::remove(const QString &issuer, const QString &cn,
                                       const QStringList &browsers) {
  NssReport report;
  for (const NssDatabase &database : NssDatabaseLocator(home_).forBrowsers(browsers)) {
    // Without cert9.db there is nothing to remove, so the database is neither opened nor its
    // password asked for.
    if (!QFile::exists(database.path + QStringLiteral("/cert9.db"))) {
      report.append({database, NssStatus::NotPresent});
    } else {
      report.append(access_.run(database, false, [&](PK11SlotInfo *slot, NssFailure *failure) {
        return NssCertificateRemoval::run(slot, issuer, cn, failure);
      }));
    }
    logOutcome(services_.log(), "remove", report.last());
  }
  return report;
}

NssReport NssCertificateStores::replaceEarlier(const QString &pfxFilePath,
                                               const QString &pfxFilePwd) {
  // The caller names no browsers here, so both supported ones are searched.
  const NssDatabaseList databases = NssDatabaseLocator(home_).forBrowsers(
      {QLatin1String(ApplicationRegistry::kChrome), QLatin1String(ApplicationRegistry::kFirefox)});
  NssReport report;
  for (const NssOutcome &outcome : NssCertificateRenewal(services_, prompt_)
                                       .replaceEarlier(databases, pfxFilePath, pfxFilePwd)) {
    // NotPresent means the database held nothing to renew; leaving it out keeps the report to
    // databases that were concerned.
    if (outcome.status != NssStatus::NotPresent) report.append(outcome);
  }
  return report;
}
