#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class VAROMask;

// The idle count-down where the user looks: over the window that has the user's attention
// (an open sheet, above the main window's own overlay) when that is not the main window.
class IdleCountdownView : public QObject {
  Q_OBJECT
 public:
  IdleCountdownView(QWidget *mainWindow, QObject *parent = nullptr);

  void show(const QString &text);
  void hide();
  // The window the count-down shows on besides the main window, if any.
  QWidget *shownOn() const;

 private:
  QWidget *mainWindow_;
  QPointer<VAROMask> overlay_;
};
