#include "platform/nss/NssDatabaseAccess.h"

#include "common/BlockingWork.h"
#include "common/CoreServices.h"
#include "platform/nss/NssDatabaseLock.h"
#include "platform/nss/NssLibrary.h"
#include "platform/nss/NssSession.h"
#include "platform/nss/SqliteLibrary.h"

namespace {
// Both are opened on the first database, with the slow steps.
NssFailure missingLibrary() {
  if (!NssLibrary::get()) return NssFailure::NoNssLibrary;
  if (!SqliteLibrary::get()) return NssFailure::NoSqliteLibrary;
  return NssFailure::None;
}
}  // namespace

NssOutcome NssDatabaseAccess::run(const NssDatabase &database, bool create, const SlotWork &work,
                                  const SlotTest &wanted) {
  // The slow steps go to BlockingWork (a worker while a window waits); the password is asked
  // between them, where the window takes input.
  const BlockingWork &slow = services_.work();
  const NssFailure missing = slow.call(missingLibrary);
  if (missing != NssFailure::None) return {database, NssStatus::Failed, missing};
  if (slow.call([&] { return NssDatabaseLock::isLocked(database); })) {
    const bool held = !wanted || slow.call([&] { return wantedWhileHeld(database, wanted); });
    return {database, held ? NssStatus::Locked : NssStatus::NotPresent};
  }
  NssFailure failure = NssFailure::None;
  std::unique_ptr<NssSession> session;
  const auto mode = create ? NssSession::Mode::CreateWhenMissing : NssSession::Mode::ReadWrite;
  slow.run([&] { session = NssSession::open(services_.log(), database, mode, &failure); });
  if (!session) return {database, NssStatus::Failed, failure};
  NssStatus status = NssStatus::NotPresent;
  if (!wanted || slow.call([&] { return wanted(session->slot()); })) {
    status = signedIn(database, *session, work, &failure);
  }
  slow.run([&] { session.reset(); });
  return {database, status, failure};
}

NssStatus NssDatabaseAccess::signedIn(const NssDatabase &database, NssSession &session,
                                      const SlotWork &work, NssFailure *failure) {
  *failure = session.signIn(database, prompt_);
  if (*failure != NssFailure::None) return NssStatus::Failed;
  return services_.work().call([&] { return work(session.slot(), failure); });
}

bool NssDatabaseAccess::wantedWhileHeld(const NssDatabase &database, const SlotTest &wanted) const {
  NssFailure failure = NssFailure::None;
  const auto session =
      NssSession::open(services_.log(), database, NssSession::Mode::ReadOnly, &failure);
  // Nothing to read: the browser may well hold the work's certificate.
  return !session || wanted(session->slot());
}
