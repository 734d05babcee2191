#pragma once

#include <memory>
#include <mutex>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssPasswordPrompt.h"
#include "platform/nss/NssTypes.h"

// One certificate database opened read-write and signed in to. NSS keeps its state for the
// whole process, so one database is open at a time and each is shut down before the next.
class NssSession {
 public:
  // None with the reason when the database cannot be opened or signed in to. A new database
  // (where `create` allows one) gets an empty password, as the browsers make theirs.
  static std::unique_ptr<NssSession> open(const NssDatabase &database, bool create,
                                          NssPasswordPrompt &prompt, NssFailure *failure);
  ~NssSession();
  NssSession(const NssSession &) = delete;
  NssSession &operator=(const NssSession &) = delete;

  PK11SlotInfo *slot() const { return slot_.get(); }

 private:
  NssSession() = default;
  static NssFailure signIn(PK11SlotInfo *slot, const NssDatabase &database,
                           NssPasswordPrompt &prompt);

  // Destroyed in reverse order: the slot before the context, the lock last.
  std::unique_lock<std::mutex> lock_;
  nss::ContextPtr context_;
  nss::SlotPtr slot_;
};
