#pragma once

#include <QString>
#include <QStringList>

class ClientContext;

// The command line of `varo`: --gateway, --gateway-key and --ca-file override the
// environment's gateway settings.
class ApplicationOptions {
 public:
  // Applies the options to the client context; false with a message on a bad command line.
  static bool apply(const QStringList &arguments, ClientContext &context, QString *error);
  // --help and --version print and end the process, as command-line programs do.
  static void applyOrExit(const QStringList &arguments, ClientContext &context);
};
