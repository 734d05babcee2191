#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// An alert run as a window-modal sheet that waits for the user: the call returns only when a
// button has been pressed, with 1000 + the button's position (1000 for the first button).
// The rest of the window does not respond meanwhile.
class WaitingAlert {
 public:
  static constexpr int kFirstButton = 1000;

  WaitingAlert(const QString &headline, const QString &body);
  void addButtonWithTitle(const QString &title);

  int runModalSheetForWindow(QWidget *window);
  // The same on the application's main window.
  int runModalSheet();

 private:
  QString headline_;
  QString body_;
  QStringList buttonTitles_;
};
