/*
 * Parses the command line, picks one command and returns its result as the exit code. The serve
 * command first has its options checked and converted into a ServeOptions, then runs the server;
 * the other commands go to AdminCommands with the same data folder. Bad usage ends in one place,
 * which prints the reason and the command list.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "AdminCommands.h"
#include "DataFolder.h"
#include "GatewayServer.h"
#include "pki/OpenSslProviders.h"

namespace {
// Shown both in the help text and after a usage error. It is plain text that does not drive the
// dispatch in main(), so a new command has to be added in both places.
const char *kCommands =
    "commands:\n"
    "  serve            run the gateway (--listen, --accept-versions, --cert-format,\n"
    "                   --session-idle, --cert-days, --renew-days, --connection-idle,\n"
    "                   --handshake-timeout, --request-timeout)\n"
    "  add-user         --id, --birthday [--cn] [--secrets-file]; password and PIN on two\n"
    "                   lines of the file or of stdin\n"
    "  list-users       users with their function status and certificate counts\n"
    "  renewal-window   --id: open the renewal window of the user's certificate now\n"
    "  set-status       --id, --status XY|auto: fix or free the user's function status\n"
    "  end-sessions     --id: end the user's sessions now (the next request is refused)\n"
    "  reset            remove everything the gateway created in the data folder\n";

// Seconds, fractions allowed (tests use short ones); none when not in (0, 3600].
std::optional<std::chrono::milliseconds> seconds(const QString &text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !(value > 0 && value <= 3600)) return std::nullopt;
  // Rounds to whole milliseconds but never down to zero: "0.25" gives 250, and "0.0001" rounds to
  // 0 and is raised to 1.
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(value * 1000)));
}

// Returns the exit code 2, so that callers can report and leave main() in one statement.
int usage(const QString &message) {
  std::fprintf(stderr, "varo-devgateway: %s\n%s", message.toUtf8().constData(), kCommands);
  return 2;
}

// Stops at the first check that fails, with *error set and no options returned; on success *error
// is left untouched.
std::optional<ServeOptions> serveOptions(const QCommandLineParser &p, QString *error) {
  ServeOptions o;
  o.dataDir = p.value("data");
  const QString listen = p.value("listen");
  // The last colon separates the port, so a host may contain colons itself: "::1:8443" splits at
  // index 3 into "::1" and 8443.
  const qsizetype colon = listen.lastIndexOf(u':');
  bool ok = colon > 0;
  o.host = listen.left(colon);
  o.port = listen.mid(colon + 1).toInt(&ok);
  if (!ok || o.port < 0 || o.port > 65535) {
    *error = "--listen must be HOST:PORT";
    return std::nullopt;
  }
  // isSet() ignores the parser's default value, so without the option the list keeps what
  // ServeOptions starts with. Empty parts are skipped: "1.0,,1.1" gives two versions.
  if (p.isSet("accept-versions")) {
    o.acceptedVersions = p.value("accept-versions").split(u',', Qt::SkipEmptyParts);
  }
  const QString format = p.value("cert-format");
  // The comparison is exact, so "DER" in capitals is refused. Once this check has passed, "not
  // der" below can only mean pkcs7.
  if (format != "der" && format != "pkcs7") {
    *error = "--cert-format must be der or pkcs7";
    return std::nullopt;
  }
  o.certFormat = format == "der" ? CertificateAuthority::ReplyFormat::Der
                                 : CertificateAuthority::ReplyFormat::Pkcs7;
  // Each number has its own flag because toInt() overwrites the one it is given; with a shared
  // flag a later good number would hide an earlier bad one.
  bool idleOk = false, certOk = false, renewOk = false;
  o.sessionIdleSeconds = p.value("session-idle").toInt(&idleOk);
  o.certDays = p.value("cert-days").toInt(&certOk);
  o.renewDays = p.value("renew-days").toInt(&renewOk);
  if (!idleOk || !certOk || !renewOk || o.sessionIdleSeconds <= 0 || o.certDays <= 0 ||
      o.renewDays < 0) {
    *error = "--session-idle and --cert-days must be positive, --renew-days not negative";
    return std::nullopt;
  }
  // Read as optionals first, so that one test covers text that is no number as well as values out
  // of range.
  const auto idle = seconds(p.value("connection-idle"));
  const auto handshake = seconds(p.value("handshake-timeout"));
  const auto request = seconds(p.value("request-timeout"));
  if (!idle || !handshake || !request) {
    *error = "connection time-outs must be seconds above 0, at most 3600";
    return std::nullopt;
  }
  o.connectionIdle = *idle;
  o.handshakeTimeout = *handshake;
  o.requestTimeout = *request;
  return o;
}
}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  OpenSslProviders::ensureLoaded();
  QCommandLineParser p;
  p.setApplicationDescription("VARO development registration gateway");
  p.addHelpOption();
  p.addPositionalArgument("command", kCommands);
  // All commands share this one list, so an option that the chosen command does not use is
  // accepted and ignored. Defaults are text and pass through the same checks as typed values: "5"
  // for connection-idle becomes 5000 ms.
  p.addOptions({
      {"data", "data folder", "DIR", DataFolder::defaultPath()},
      {"listen", "address to listen on (port 0: a free one)", "HOST:PORT", "127.0.0.1:8443"},
      {"accept-versions", "accepted client versions, comma separated", "LIST", "1.0"},
      {"cert-format", "certificates in replies: der or pkcs7 (with the chain)", "FORMAT", "pkcs7"},
      {"session-idle", "seconds a session lives without a request", "SECONDS", "900"},
      {"cert-days", "validity of issued certificates", "DAYS", "365"},
      {"renew-days", "renewal window before a certificate ends", "DAYS", "30"},
      {"connection-idle", "seconds a connection may wait for its next request", "SECONDS", "5"},
      {"handshake-timeout", "seconds a new connection has for its TLS handshake", "SECONDS", "5"},
      {"request-timeout", "seconds for a request and its reply", "SECONDS", "30"},
      {"id", "identity number", "ID"},
      {"birthday", "date of birth", "yyyyMMdd"},
      {"cn", "certificate name (default ID-00)", "CN"},
      {"secrets-file", "file with the password and the PIN on two lines", "FILE"},
      {"status", "function status: two characters of 0-2, or auto", "XY"},
  });
  // process() itself ends the program for --help and for unknown options, so the code below sees
  // only a command line that parsed.
  p.process(app);
  const QStringList args = p.positionalArguments();
  if (args.size() != 1) return usage("give exactly one command");
  const QString command = args[0];
  const AdminCommands admin(p.value("data"));
  // An option left out and one given an empty value both read as an empty string, so "--id="
  // counts as missing. This works only for options without a default, such as id, birthday and
  // status.
  const auto need = [&p](std::initializer_list<const char *> names) {
    for (const char *name : names) {
      if (p.value(name).isEmpty()) return false;
    }
    return true;
  };
  if (command == "serve") {
    QString error;
    const auto options = serveOptions(p, &error);
    return options ? GatewayServer::serve(*options) : usage(error);
  }
  if (command == "add-user") {
    if (!need({"id", "birthday"})) return usage("add-user needs --id and --birthday");
    // An absent option stays apart from an empty file name: nullopt means that no file was named.
    // --cn is not required, so it is passed on even when empty.
    const auto file =
        p.isSet("secrets-file") ? std::optional(p.value("secrets-file")) : std::nullopt;
    return admin.addUser(p.value("id"), p.value("birthday"), p.value("cn"), file);
  }
  if (command == "list-users") return admin.listUsers();
  if (command == "renewal-window") {
    return need({"id"}) ? admin.openRenewalWindow(p.value("id"))
                        : usage("renewal-window needs --id");
  }
  if (command == "set-status") {
    return need({"id", "status"}) ? admin.setStatus(p.value("id"), p.value("status"))
                                  : usage("set-status needs --id and --status");
  }
  if (command == "end-sessions") {
    return need({"id"}) ? admin.endSessions(p.value("id")) : usage("end-sessions needs --id");
  }
  if (command == "reset") return admin.reset();
  return usage("unknown command " + command);
}
