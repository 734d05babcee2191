// The yardstick: the smallest Qt Widgets program with a main window and a label.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include "FirstPaint.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("版本：1.0")));
  FirstPaint probe(&window, [] {
    std::printf("first-paint-ms %.1f\nrss-kb %ld\n", millisecondsSinceLaunch(),
                residentKilobytes());
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  });
  window.show();
  return QApplication::exec();
}
