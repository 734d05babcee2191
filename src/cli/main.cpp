#include <QCoreApplication>

#include "cli/CliApp.h"
#include "client/ClientContext.h"

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varo-cli"));
  ClientContext context;
  return CliApp(context).run(QCoreApplication::arguments());
}
