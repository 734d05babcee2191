#include <QCoreApplication>

#include "cli/CliApp.h"

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varo-cli"));
  return CliApp().run(QCoreApplication::arguments());
}
