/*
 * Starts the command-line client: process setup, the Qt application, one shared context, then the
 * command given by the arguments.
 */
#include <QCoreApplication>

#include "cli/CliApp.h"
#include "client/ClientContext.h"
#include "common/ProcessSetup.h"

int main(int argc, char *argv[]) {
  ProcessSetup::atStart();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varo-cli"));
  ClientContext context;
  return CliApp(context).run(QCoreApplication::arguments());
}
