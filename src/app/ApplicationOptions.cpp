/*
 * Turns command-line options into settings on the client context. Both entry points parse with the
 * same Parser and then copy the options that were given; they differ in how a bad line ends, as a
 * returned message or as exit code 2.
 */
#include "ApplicationOptions.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

#include "client/ClientContext.h"

namespace {
struct Parser {
  // Stays the first member: the help and version initialisers below call it, and members are built
  // in the order of declaration.
  QCommandLineParser parser;
  QCommandLineOption gateway{QStringLiteral("gateway"),
                             QStringLiteral("Gateway base URL (ends in KVETH/api/)."),
                             QStringLiteral("url")};
  QCommandLineOption gatewayKey{QStringLiteral("gateway-key"),
                                QStringLiteral("Gateway RSA public key, PEM file."),
                                QStringLiteral("file")};
  QCommandLineOption caFile{QStringLiteral("ca-file"),
                            QStringLiteral("Extra TLS trust anchors, PEM file."),
                            QStringLiteral("file")};
  QCommandLineOption help = parser.addHelpOption();
  QCommandLineOption version = parser.addVersionOption();

  Parser() { parser.addOptions({gateway, gatewayKey, caFile}); }

  // An option that was not given leaves its setting in the context untouched.
  void applySettings(ClientContext &context) const {
    if (parser.isSet(gateway)) context.setGatewayUrl(parser.value(gateway));
    if (parser.isSet(gatewayKey)) context.setGatewayKeyFile(parser.value(gatewayKey));
    if (parser.isSet(caFile)) context.setCaFile(parser.value(caFile));
  }
};
}  // namespace

bool ApplicationOptions::apply(const QStringList &arguments, ClientContext &context,
                               QString *error) {
  Parser p;
  if (!p.parser.parse(arguments)) {
    if (error) *error = p.parser.errorText();
    return false;
  }
  p.applySettings(context);
  return true;
}

void ApplicationOptions::applyOrExit(const QStringList &arguments, ClientContext &context) {
  Parser p;
  if (!p.parser.parse(arguments)) {
    std::fprintf(stderr, "%s\n", qPrintable(p.parser.errorText()));
    std::exit(2);
  }
  // showHelp() and showVersion() end the process themselves, so no setting is applied after them.
  if (p.parser.isSet(p.help)) p.parser.showHelp(0);
  if (p.parser.isSet(p.version)) p.parser.showVersion();
  p.applySettings(context);
}
