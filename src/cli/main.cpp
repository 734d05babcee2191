#include <QCoreApplication>

#include "cli/CliApp.h"
#include "common/CoreDumps.h"

int main(int argc, char *argv[]) {
  CoreDumps::disable();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varo-cli"));
  return CliApp().run(QCoreApplication::arguments());
}
