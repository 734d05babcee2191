// The short commands: check-version, status, show, info, agreement.
#include <QFile>
#include <QRegularExpression>

#include "cli/CliCommand.h"
#include "cli/GatewaySession.h"
#include "cli/SignedInCommand.h"
#include "common/CoreServices.h"
#include "flows/CertificateRecord.h"
#include "pki/RSAUtility.h"

namespace {
// The info command passes these keys on in this order; one that is absent from the file's map goes
// out with a default value instead of being skipped.
const QStringList kCertInfoKeys{"cn",     "certUserId", "ou",       "o",      "subject",
                                "serial", "notBefore",  "notAfter", "issuer", "certHash"};

// Needs no sign-in. The version shown is this client's own constant, added only after checkVersion
// has returned 0; it is not a value from the gateway.
class CheckVersionCommand : public CliCommand {
 public:
  QString name() const override { return QStringLiteral("check-version"); }
  QString summary() const override {
    return QStringLiteral("check this client's version with the gateway");
  }
  void addOptions(QCommandLineParser &) const override {}
  bool prepare(const QCommandLineParser &, SecretSource &, QString *) override { return true; }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    if (GatewaySession::checkVersion(lib) != 0) return kExitFailure;
    out.add(QStringLiteral("version"), QString::fromLatin1(VAROLib::kClientVersion));
    out.print();
    return kExitOk;
  }
};

// Signs in with the inherited id_ and password_, which prepare must have filled. Rows are added
// only once fnStatus has succeeded, so a failure leaves no partial output.
class StatusCommand : public SignedInCommand {
 public:
  QString name() const override { return QStringLiteral("status"); }
  QString summary() const override { return QStringLiteral("print the function status"); }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    GatewaySession session(lib);
    if (!session.open(id_, password_)) return kExitFailure;
    QString status;
    int32_t count = 0, effective = 0;
    if (!session.fnStatus(&status, &count, &effective)) return kExitFailure;
    out.add(QStringLiteral("fnStatus"), status);
    out.add(QStringLiteral("certCount"), QString::number(count));
    out.add(QStringLiteral("effectCertCount"), QString::number(effective));
    out.print();
    return kExitOk;
  }
};

// Shows whatever keys the gateway returned, in the map's own order, where the info command has a
// fixed list.
class ShowCommand : public SignedInCommand {
 public:
  QString name() const override { return QStringLiteral("show"); }
  QString summary() const override {
    return QStringLiteral("print the certificate as the gateway knows it");
  }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    GatewaySession session(lib);
    if (!session.open(id_, password_)) return kExitFailure;
    std::optional<CertInfo> info;
    std::optional<QString> errMsg;
    const int32_t code = lib.qrySvrCertInfo(lib.getCn().value_or(QString("")), &info, &errMsg);
    if (code != 0) return failWith(messageFor(code, errMsg), code);
    for (auto it = info->cbegin(); it != info->cend(); ++it) out.add(it.key(), it.value());
    out.print();
    return kExitOk;
  }
};

// Works on a local file without signing in, so it derives from CliCommand directly and borrows
// only the secret helpers of the signed-in commands.
class InfoCommand : public CliCommand {
 public:
  QString name() const override { return QStringLiteral("info"); }
  QString summary() const override {
    return QStringLiteral("print a certificate file's information");
  }
  void addOptions(QCommandLineParser &parser) const override {
    parser.addOption(QCommandLineOption(QStringLiteral("pfx"), QStringLiteral("certificate file"),
                                        QStringLiteral("PATH")));
    addSecretOption(parser, QStringLiteral("pfx-password-file"), QStringLiteral("its password"));
  }
  bool prepare(const QCommandLineParser &parser, SecretSource &secrets, QString *problem) override {
    // The path comes first: without --pfx the command stops before it asks for a password.
    return requireOption(parser, QStringLiteral("pfx"), &path_, problem) &&
           readSecret(parser, secrets, QStringLiteral("pfx-password-file"),
                      QStringLiteral("憑證檔密碼"), &password_, problem);
  }
  int execute(CliOutput &out, ClientContext &context) override {
    std::optional<CertInfo> info;
    const int32_t code = RSAUtility(context.services()).loadPfx(path_, password_, &info);
    if (code != 0) return failWith(messageFor(code), code);
    // Reached only after loadPfx returned 0, so a file that failed to load is not recorded.
    recordCertificate(context.services().log(), path_, *info);
    for (const QString &key : kCertInfoKeys) out.add(key, info->value(key));
    out.print();
    return kExitOk;
  }

 private:
  QString path_;
  QString password_;
};

// Turns the built-in HTML page into text by a chain of replacements and writes it straight to
// stdout, not through CliOutput. The order matters: blocks to drop go first with their content,
// line breaks are made from tags, the remaining tags go, and entities are decoded last.
class AgreementCommand : public CliCommand {
 public:
  QString name() const override { return QStringLiteral("agreement"); }
  QString summary() const override {
    return QStringLiteral("print the user agreement as plain text");
  }
  void addOptions(QCommandLineParser &) const override {}
  bool prepare(const QCommandLineParser &, SecretSource &, QString *) override { return true; }
  int execute(CliOutput &, ClientContext &) override {
    QFile page(QStringLiteral(":/UserAgreement.html"));
    if (!page.open(QIODevice::ReadOnly)) return failWith(QStringLiteral("找不到使用者約定條款"));
    QString text = QString::fromUtf8(page.readAll());
    // The backreference ends the match at the closing tag of the same name, and the dot has to
    // match newlines because such a block may span lines.
    text.remove(QRegularExpression(QStringLiteral("<(head|style|script)[^>]*>.*?</\\1>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    // Done before the tags are stripped, or the breaks would be lost: "<p>A</p><p>B</p>" ends up
    // as A and B on separate lines.
    text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</(p|h1|h2|h3|li|div)>")),
                 QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    // A run of blank lines shrinks to one, even when the lines hold spaces.
    text.replace(QRegularExpression(QStringLiteral("\\n\\s*\\n+")), QStringLiteral("\n\n"));
    // Decoded after spaces were collapsed, so a run of these keeps its width.
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // Decoded last, so that "&amp;lt;" ends as the text "&lt;"; done first, it would go on to
    // become "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Trimming first makes the output end in exactly one newline.
    const QByteArray bytes = (text.trimmed() + u'\n').toUtf8();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return kExitOk;
  }
};
}  // namespace

// The command classes are local to this file, so other code creates them through these functions.
std::unique_ptr<CliCommand> makeCheckVersionCommand() {
  return std::make_unique<CheckVersionCommand>();
}
std::unique_ptr<CliCommand> makeStatusCommand() {
  return std::make_unique<StatusCommand>();
}
std::unique_ptr<CliCommand> makeShowCommand() {
  return std::make_unique<ShowCommand>();
}
std::unique_ptr<CliCommand> makeInfoCommand() {
  return std::make_unique<InfoCommand>();
}
std::unique_ptr<CliCommand> makeAgreementCommand() {
  return std::make_unique<AgreementCommand>();
}
