#pragma once

#include <optional>
#include <vector>

#include "FormRequest.h"
#include "GatewayContext.h"
#include "GatewayDatabase.h"
#include "ReplyDocument.h"

// A user's certificates as the function status sees them.
struct CertSummary {
  std::optional<CertRecord> pending;     // issued, not yet activated
  std::optional<CertRecord> lastActive;  // the last one reported active
  int certCount = 0;
  bool valid = false;  // lastActive is in force now

  static CertSummary of(const std::vector<CertRecord> &certs, qint64 now);
  // Application state, then renewal state: "0" nothing due, "1" due, "2" begun, unfinished.
  QString fnStatus(qint64 now) const;
};

// Function status, application, renewal, activation and the certificate queries.
class CertificateDesk {
 public:
  explicit CertificateDesk(GatewayContext &context) : context_(context) {}

  ReplyDocument getFnStatus(const Params &params, const Session &session) const;
  ReplyDocument applyCert(const Params &params, const Session &session) const;
  ReplyDocument renewCert(const Params &params, const Session &session) const;
  ReplyDocument activeCert(const Params &params, const Session &session) const;
  ReplyDocument qryCert(const Params &params, const Session &session) const;
  ReplyDocument qryLastActiveCert(const Params &params, const Session &session) const;

  static QString effectiveStatus(const UserRecord &user, const CertSummary &summary, qint64 now);

 private:
  std::optional<CertRecord> issue(GatewayDatabase &db, X509_REQ *request, const Session &session,
                                  const QString &kind, qint64 now) const;
  ReplyDocument certReply(const CertRecord &cert) const;
  QString issuerOf(const CertRecord &cert) const;

  GatewayContext &context_;
};
