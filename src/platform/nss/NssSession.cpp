/*
 * Opens one NSS database at a time and signs in to it. Creating the session object takes a
 * process-wide hold, then open starts an NSS context on the database's folder and fetches its key
 * slot. signIn comes next, for work that needs the private keys. Destroying the session releases
 * the slot, the context and then the hold, which lets the next open go ahead.
 */
#include "platform/nss/NssSession.h"

#include <pkcs12.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <semaphore>

#include "common/SystemLog.h"

namespace {
// A semaphore and not a mutex, because a mutex must be unlocked by the thread that locked it,
// while a session may be opened on one thread and destroyed on another.
std::binary_semaphore &nssHold() {
  static std::binary_semaphore hold(1);
  return hold;
}

// Signing in goes through NssSession::signIn; NSS must never ask on its own.
char *noPassword(PK11SlotInfo *, PRBool, void *) {
  // Null tells NSS that no password is given, so the operation fails instead of asking.
  return nullptr;
}

void enablePkcs12Ciphers(const NssLibrary &api) {
  for (long cipher :
       {PKCS12_RC2_CBC_40, PKCS12_RC2_CBC_128, PKCS12_RC4_40, PKCS12_RC4_128, PKCS12_DES_56,
        PKCS12_DES_EDE3_168, PKCS12_AES_CBC_128, PKCS12_AES_CBC_192, PKCS12_AES_CBC_256}) {
    api.SEC_PKCS12EnableCipher(cipher, PR_TRUE);
  }
}

constexpr int kPasswordTries = 3;

// The folder and each missing parent made owner-only: it will hold private keys.
bool makePrivateFolder(const QString &path) {
  // Recursion stops at the first folder that exists, whose permissions are left alone. With ".pki"
  // missing, ".pki/nssdb" makes ".pki" first and then "nssdb".
  if (QFileInfo(path).isDir()) return true;
  const QString parent = QFileInfo(path).absolutePath();
  // The parent is looked at again because it may exist although the call returned false, for
  // instance when another program made it in the meantime.
  if (!makePrivateFolder(parent) && !QFileInfo(parent).isDir()) return false;
  return QDir().mkdir(path) &&
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
}  // namespace

NssSession::ProcessHold::ProcessHold() {
  // Waits until the previous session is gone. A thread that still owns a session must not open a
  // second one, or it waits for itself.
  nssHold().acquire();
}
NssSession::ProcessHold::~ProcessHold() {
  nssHold().release();
}

NssSession::~NssSession() = default;

std::unique_ptr<NssSession> NssSession::open(const SystemLog &log, const NssDatabase &database,
                                             Mode mode, NssFailure *failure) {
  const NssLibrary *library = NssLibrary::get();
  if (!library) {
    *failure = NssFailure::NoNssLibrary;
    return nullptr;
  }
  const NssLibrary &api = *library;
  const bool create = mode == Mode::CreateWhenMissing;
  *failure = NssFailure::DatabaseError;
  // Takes the hold before NSS is examined, so the test below cannot meet another session's
  // context. Each early return destroys the session and frees the hold, with DatabaseError already
  // set as the reason.
  std::unique_ptr<NssSession> session(new NssSession);
  // A context left open elsewhere would make the internal slot another database's.
  if (api.NSS_IsInitialized()) {
    log.write(QStringLiteral("nss busy"));
    return nullptr;
  }
  if (create && !makePrivateFolder(database.path)) return nullptr;
  if (!create && !QFile::exists(database.path + QStringLiteral("/cert9.db"))) return nullptr;
  // The "sql:" prefix selects the SQLite format, the one with cert9.db.
  const QByteArray dir = QStringLiteral("sql:%1").arg(database.path).toUtf8();
  // No module database: the user's own PKCS#11 modules (smart-card drivers) stay unloaded.
  const PRUint32 flags =
      NSS_INIT_NOMODDB | NSS_INIT_NOROOTINIT | (mode == Mode::ReadOnly ? NSS_INIT_READONLY : 0);
  session->context_.reset(api.NSS_InitContext(dir.constData(), "", "", "", nullptr, flags));
  if (!session->context_) {
    log.write(QStringLiteral("nss open failed: %1").arg(api.PORT_GetError()));
    return nullptr;
  }
  api.PK11_SetPasswordFunc(noPassword);
  enablePkcs12Ciphers(api);
  session->slot_.reset(api.PK11_GetInternalKeySlot());
  if (!session->slot_) return nullptr;
  // A database without a password set up yet gets the empty one. Read-only sessions skip this,
  // since it writes.
  if (mode != Mode::ReadOnly && api.PK11_NeedUserInit(session->slot()) &&
      api.PK11_InitPin(session->slot(), nullptr, "") != SECSuccess) {
    return nullptr;
  }
  *failure = NssFailure::None;
  return session;
}

NssFailure NssSession::signIn(const NssDatabase &database, NssPasswordPrompt &prompt) {
  const NssLibrary &api = nss::api();
  PK11SlotInfo *slot = slot_.get();
  // A database with an empty password needs no login, so the prompt is not shown.
  if (!api.PK11_NeedLogin(slot) || api.PK11_IsLoggedIn(slot, nullptr)) return NssFailure::None;
  for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
    const auto password = prompt.password(database, attempt > 0);
    // Giving up at the first question means no password was entered; giving up later follows a
    // wrong one, and is reported as such.
    if (!password) return attempt == 0 ? NssFailure::PasswordRequired : NssFailure::WrongPassword;
    if (api.PK11_CheckUserPassword(slot, password->toUtf8().constData()) == SECSuccess) {
      return NssFailure::None;
    }
  }
  return NssFailure::WrongPassword;
}
