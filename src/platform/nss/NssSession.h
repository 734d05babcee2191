#pragma once

#include <memory>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssPasswordPrompt.h"
#include "platform/nss/NssTypes.h"

class SystemLog;

// One certificate database opened read-write (or only to look). NSS keeps its state for the whole
// process, so one database is open at a time and each is shut down before the next. Opening may run
// on a worker thread and signing in on the window's (it may ask): the hold is not tied to a thread.
class NssSession {
 public:
  enum class Mode { ReadWrite, CreateWhenMissing, ReadOnly };
  // None with the reason when the database cannot be opened. A new database (where the mode
  // allows one) gets an empty password, as the browsers make theirs. Read-only sessions only
  // look: they may share a database that a running browser holds.
  static std::unique_ptr<NssSession> open(const SystemLog &log, const NssDatabase &database,
                                          Mode mode, NssFailure *failure);
  // Signs in with the prompt's password when the database has one (three tries).
  NssFailure signIn(const NssDatabase &database, NssPasswordPrompt &prompt);
  ~NssSession();
  NssSession(const NssSession &) = delete;
  NssSession &operator=(const NssSession &) = delete;

  PK11SlotInfo *slot() const { return slot_.get(); }

 private:
  // Holds NSS for this process from construction to destruction, on whatever threads.
  class ProcessHold {
   public:
    ProcessHold();
    ~ProcessHold();
    ProcessHold(const ProcessHold &) = delete;
    ProcessHold &operator=(const ProcessHold &) = delete;
  };

  NssSession() = default;

  // Destroyed in reverse order: the slot before the context, the hold last.
  ProcessHold hold_;
  nss::ContextPtr context_;
  nss::SlotPtr slot_;
};
