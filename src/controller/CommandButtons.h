#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class AlertPresenter;
class MainWindow;
class VAROLib;

// The command buttons: which of them the gateway's function status opens, and the flow it
// offers at once after sign-in.
class CommandButtons {
 public:
  // The flows the buttons start, for the current certificate name.
  struct Starts {
    std::function<void()> apply;
    std::function<void()> renew;
    std::function<void()> queryServerCert;
  };
  CommandButtons(VAROLib &lib, MainWindow &window, AlertPresenter &alerts, Starts starts)
      : lib_(lib), window_(window), alerts_(alerts), starts_(std::move(starts)) {}

  // Asks the gateway again; without an answer the buttons stay as they are.
  void setBtnStatus();
  void setBtnStatus(const QString &fnStatus, int32_t certCount, int32_t effectCertCount);
  // Offers the application or the renewal that the status says is due or unfinished.
  void invokeAutoPrcs(const QString &fnStatus);
  // Right after sign-in: the buttons and the offer; an alert and the gateway's code when the
  // status cannot be had.
  int32_t showSignedInStatus();
  // The combined button: the application when it is open, else the renewal.
  void applyOrRenew();
  QString currentFnStatus() const { return currentFnStatus_; }

 private:
  struct FnStatus {
    QString fnStatus;
    int32_t certCount = 0;
    int32_t effectCertCount = 0;
  };
  int32_t fetch(FnStatus *status);

  VAROLib &lib_;
  MainWindow &window_;
  AlertPresenter &alerts_;
  Starts starts_;
  QString currentFnStatus_;
};
