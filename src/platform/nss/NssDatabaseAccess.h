#pragma once

#include <functional>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssPasswordPrompt.h"

class CoreServices;
class NssSession;
struct PK11SlotInfoStr;
using PK11SlotInfo = PK11SlotInfoStr;

// Does one piece of work in one database: opened unless a running browser holds it, signed in
// (asking the prompt when the database has a password), closed again.
class NssDatabaseAccess {
 public:
  using SlotWork = std::function<NssStatus(PK11SlotInfo *slot, NssFailure *failure)>;
  // A look that needs no password: certificates are public objects.
  using SlotTest = std::function<bool(PK11SlotInfo *slot)>;

  NssDatabaseAccess(CoreServices &services, NssPasswordPrompt &prompt)
      : services_(services), prompt_(prompt) {}

  // With `wanted`, a database where the test fails is left alone (NotPresent) without
  // asking for its password; a database a browser holds is then looked at read-only, and
  // called Locked only when the work was wanted there.
  NssOutcome run(const NssDatabase &database, bool create, const SlotWork &work,
                 const SlotTest &wanted = {});

 private:
  NssStatus signedIn(const NssDatabase &database, NssSession &session, const SlotWork &work,
                     NssFailure *failure);
  bool wantedWhileHeld(const NssDatabase &database, const SlotTest &wanted) const;

  CoreServices &services_;
  NssPasswordPrompt &prompt_;
};
