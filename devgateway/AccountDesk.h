#pragma once

#include <optional>

#include "FormRequest.h"
#include "GatewayContext.h"
#include "ReplyDocument.h"

// The operations around the account: version check, sign-in and -out, keep-alive,
// configuration and the identity check.
class AccountDesk {
 public:
  explicit AccountDesk(GatewayContext &context) : context_(context) {}

  ReplyDocument checkVersion(const Params &params) const;
  ReplyDocument doLogin(const Params &params) const;
  ReplyDocument getSysCfg() const;
  ReplyDocument doQORIdVerify(const Params &params, const std::optional<Session> &session) const;
  ReplyDocument doLogout(const Session &session) const;
  ReplyDocument iAmAlive() const;

 private:
  GatewayContext &context_;
};
