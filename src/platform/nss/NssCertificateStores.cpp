#include "platform/nss/NssCertificateStores.h"

#include <QFile>

#include "common/BlockingWork.h"
#include "common/BoundedFile.h"
#include "common/SystemLog.h"
#include "pki/Pkcs12Reader.h"
#include "platform/nss/NssCertificateRemoval.h"
#include "platform/nss/NssDatabaseLocator.h"
#include "platform/nss/NssDatabaseLock.h"
#include "platform/nss/NssPkcs12Import.h"
#include "platform/nss/NssSession.h"

struct NssCertificateStores::Pkcs12File {
  NssPkcs12Import::Input input;
};

namespace {
bool readInput(const QString &pfxFilePath, const QString &pfxFilePwd,
               NssPkcs12Import::Input *input) {
  ossl::Pkcs12Ptr p12;
  Pkcs12Reader::Contents contents;
  if (Pkcs12Reader::open(pfxFilePath, pfxFilePwd.toUtf8(), &p12, &contents) != 0) return false;
  unsigned char *der = nullptr;
  const int size = i2d_X509(contents.cert.get(), &der);
  const ossl::Bytes owned(der);
  const auto pfx = BoundedFile::read(pfxFilePath, BoundedFile::Kind::Pkcs12);
  if (size <= 0 || !pfx) return false;
  input->leafDer = QByteArray(reinterpret_cast<const char *>(der), size);
  input->pfx = *pfx;
  input->password = pfxFilePwd;
  return !input->pfx.isEmpty();
}

void log(const char *operation, const NssOutcome &outcome) {
  SystemLog::write(QStringLiteral("nss %1: status %2 reason %3")
                       .arg(QLatin1String(operation))
                       .arg(int(outcome.status))
                       .arg(int(outcome.failure)));
}
}  // namespace

NssReport NssCertificateStores::install(const QString &pfxFilePath, const QString &pfxFilePwd,
                                        const QStringList &browsers) {
  NssReport report;
  const NssDatabaseList databases = NssDatabaseLocator(home_).forBrowsers(browsers);
  Pkcs12File file;
  const bool readable = !databases.isEmpty() && readInput(pfxFilePath, pfxFilePwd, &file.input);
  for (const NssDatabase &database : databases) {
    report.append(readable ? installInto(database, file)
                           : NssOutcome{database, NssStatus::Failed, NssFailure::UnreadableFile});
    log("install", report.last());
  }
  return report;
}

NssReport NssCertificateStores::remove(const QString &issuer, const QString &hexSerial,
                                       const QStringList &browsers) {
  NssReport report;
  for (const NssDatabase &database : NssDatabaseLocator(home_).forBrowsers(browsers)) {
    report.append(removeFrom(database, issuer, hexSerial));
    log("remove", report.last());
  }
  return report;
}

NssOutcome NssCertificateStores::installInto(const NssDatabase &database, const Pkcs12File &file) {
  if (!database.found) return {database, NssStatus::Failed, NssFailure::NoDatabase};
  return withDatabase(database, database.createWhenMissing, [&](PK11SlotInfo *slot, NssFailure *f) {
    return NssPkcs12Import::run(slot, file.input, f);
  });
}

NssOutcome NssCertificateStores::removeFrom(const NssDatabase &database, const QString &issuer,
                                            const QString &hexSerial) {
  if (!QFile::exists(database.path + QStringLiteral("/cert9.db"))) {
    return {database, NssStatus::NotPresent};
  }
  return withDatabase(database, false, [&](PK11SlotInfo *slot, NssFailure *f) {
    return NssCertificateRemoval::run(slot, issuer, hexSerial, f);
  });
}

NssOutcome NssCertificateStores::withDatabase(const NssDatabase &database, bool create,
                                              const SlotWork &work) {
  // The slow steps go to BlockingWork (a worker while a window waits); the password is asked
  // between them, where the window takes input.
  if (BlockingWork::call([&] { return NssDatabaseLock::isLocked(database); })) {
    return {database, NssStatus::Locked};
  }
  NssFailure failure = NssFailure::None;
  std::unique_ptr<NssSession> session;
  BlockingWork::run([&] { session = NssSession::open(database, create, &failure); });
  if (!session) return {database, NssStatus::Failed, failure};
  failure = session->signIn(database, prompt_);
  NssStatus status = NssStatus::Failed;
  if (failure == NssFailure::None) {
    status = BlockingWork::call([&] { return work(session->slot(), &failure); });
  }
  BlockingWork::run([&] { session.reset(); });
  return {database, status, failure};
}
