#pragma once

#include "flows/FlowHost.h"

class AppDelegate;

// The certificate flows as the desktop runs them: sheets on the main window, the overlay for
// progress, alerts for outcomes.
class DesktopFlowHost : public FlowHost {
 public:
  explicit DesktopFlowHost(AppDelegate &controller) : controller_(controller) {}

  void askAgreement(std::function<void(int code)> done) override;
  void askIdentity(std::function<void(int code, const Identity &)> done) override;
  void saveIssued(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                  std::function<void(int code, const SavedFile &)> done) override;
  void askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                  std::function<void(int code, const OldFile &)> done) override;
  void progress(const QString &prompt) override;
  void progressEnded() override;
  void failed(int32_t code, const std::optional<QString> &errMsg) override;
  void notify(const QString &message, int32_t code) override;
  void issued(const QString &cn, const QString &message, int32_t certId) override;
  void statusChanged() override;
  void activationEnded(const QString &cn) override;

  // The save sheet has ended: the flow that opened it goes on.
  void saveSheetEnded(int code);

 private:
  AppDelegate &controller_;
  std::function<void(int code, const SavedFile &)> saved_;
};
