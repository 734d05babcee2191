#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "flows/FlowHost.h"
#include "flows/UnfinishedIssuance.h"
#include "gateway/VAROLib.h"

// The certificate application and renewal sequences, once, for every host. Each step that
// waits for a person goes through the host and continues in its answer, so a window stays
// responsive and a command line simply answers at once.
class CertificateFlows {
 public:
  CertificateFlows(VAROLib &lib, FlowHost &host) : lib_(lib), host_(host) {}

  // Agreement, identity check, application (or the unfinished one), saving, activation.
  void apply(const QString &cn);
  // From the identity check on, for a host that has taken the agreement already.
  void applyAfterAgreement(const QString &cn);
  void applyWithIdentity(const QString &cn, const FlowHost::Identity &identity);
  // Agreement, then by the renewal state of fnStatus: 1 signs with the old file, 2 takes up
  // the unfinished renewal, anything else is refused.
  void renew(const QString &cn, const QString &fnStatus);
  void renewByState(const QString &cn, const QString &fnStatus);
  void renewWithSign(const QString &cn);
  // Renewal signed with the given old file ("" for the unfinished one), saving, activation.
  int32_t renewWith(const QString &cn, const QString &pfxFilePath, const QString &pfxFilePwd);

  static int32_t certIdOf(const std::optional<CertInfo> &record);
  // The outcome's message, with where the replaced file of another certificate is kept.
  static QString withPrevious(const QString &message, const FlowHost::SavedFile &saved);

 private:
  std::function<void(int code, const FlowHost::Identity &)> identityAnswer(const QString &cn);
  void applyForCertificate(const QString &cn);
  void activateApplication(const QString &cn, const std::optional<CertInfo> &record, int code,
                           const FlowHost::SavedFile &saved);
  void activateRenewal(const QString &cn, const std::optional<CertInfo> &record, int code,
                       const FlowHost::SavedFile &saved);
  struct Activation {
    UnfinishedIssuance::Flow flow;
    QString progress;
    QString done;
  };
  void activated(const QString &cn, int32_t certId, int32_t result, const Activation &texts,
                 const FlowHost::SavedFile &saved);

  VAROLib &lib_;
  FlowHost &host_;
};
