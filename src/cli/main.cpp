#include <QCoreApplication>

#include "cli/CliApp.h"
#include "client/ClientContext.h"
#include "common/CoreDumps.h"

int main(int argc, char *argv[]) {
  CoreDumps::disable();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varo-cli"));
  ClientContext context;
  return CliApp(context).run(QCoreApplication::arguments());
}
