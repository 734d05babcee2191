// deploy and undeploy: the browser installation and removal pages.
#include <algorithm>

#include "cli/CliCertificateStores.h"
#include "cli/CliCommand.h"
#include "cli/GatewaySession.h"
#include "cli/SignedInCommand.h"
#include "common/ResultCodes.h"
#include "deployment/core/BrowserDeployment.h"
#include "deployment/core/BrowserSelection.h"
#include "flows/CertificateRecord.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BrowserDiscovery.h"

namespace {
// Two browsers give "a,b"; an empty list gives an empty string.
QString identifiersOf(const BrowserInfoList &browsers) {
  QStringList ids;
  for (const BrowserInfo &browser : browsers) ids << browser.value(QStringLiteral("bundleId"));
  return ids.join(u',');
}

// The named browsers, in the order given, each once; false with a message when one of them is
// not installed.
bool namedBrowsers(const QStringList &identifiers, BrowserInfoList *out, QString *problem) {
  // A browser list that cannot be obtained counts as empty, so the first requested browser is then
  // reported as not found.
  const BrowserInfoList installed = BrowserDiscovery::getBrowserInfo().value_or(BrowserInfoList());
  for (const QString &identifier : identifiers) {
    const auto found = std::find_if(
        installed.cbegin(), installed.cend(),
        [&](const BrowserInfo &b) { return b.value(QStringLiteral("bundleId")) == identifier; });
    if (found == installed.cend()) {
      *problem = QStringLiteral("找不到瀏覽器 %1").arg(identifier);
      // Browsers matched before this one are already in out, so the caller must not use the list
      // after a false return.
      return false;
    }
    out->append(*found);
  }
  return true;
}

// Installs one certificate file into browsers and certificate stores. prepareCommand settles the
// path, the stores, the browser identifiers and the password without using the gateway. execute
// then signs in, picks the targets, deploys and reports. Browsers and stores are reported
// separately, so one can succeed while the other fails.
class DeployCommand : public SignedInCommand {
 public:
  QString name() const override { return QStringLiteral("deploy"); }
  QString summary() const override {
    return QStringLiteral("install the certificate file into browsers (Safari, Chrome, FireFox)");
  }

 protected:
  void addCommandOptions(QCommandLineParser &parser) const override {
    parser.addOption(QCommandLineOption(QStringLiteral("pfx"), QStringLiteral("certificate file"),
                                        QStringLiteral("PATH")));
    addSecretOption(parser, QStringLiteral("pfx-password-file"), QStringLiteral("its password"));
    parser.addOption(QCommandLineOption(
        QStringLiteral("browser"),
        QStringLiteral("target browser, repeatable (default: the configuration's choice)"),
        QStringLiteral("NAME")));
    CliCertificateStores::addOption(parser);
  }
  bool prepareCommand(const QCommandLineParser &parser, SecretSource &secrets,
                      QString *problem) override {
    if (!requireOption(parser, QStringLiteral("pfx"), &path_, problem)) return false;
    if (!stores_.prepare(parser, secrets, problem)) return false;
    // Names become identifiers here, so an unsupported name is refused before any sign-in. Whether
    // the browser is installed is checked later, in execute.
    for (const QString &name : parser.values(QStringLiteral("browser"))) {
      const QString identifier = BrowserSelection::identifierForName(name);
      if (identifier.isEmpty()) {
        *problem = QStringLiteral("不支援的瀏覽器 %1 (Safari, Chrome, FireFox)").arg(name);
        return false;
      }
      // A repeated browser is kept once, at its first position: Chrome, Safari, Chrome gives
      // Chrome, Safari.
      if (!browsers_.contains(identifier)) browsers_ << identifier;
    }
    // The file's password is read last, so a wrong browser name is reported before it is asked
    // for.
    return readSecret(parser, secrets, QStringLiteral("pfx-password-file"),
                      QStringLiteral("憑證檔密碼"), &pfxPassword_, problem);
  }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    // The session's destructor signs out on every return below, including the failures after a
    // successful sign-in.
    GatewaySession session(lib);
    if (!session.open(id_, password_)) return kExitFailure;
    const ApplicationRegistry registry;
    BrowserDeployment deployment(lib, registry);
    // The deployment receives only a pointer to this object, so it has to stay in scope while the
    // deployment works with it.
    NssCertificateStores stores = stores_.stores(context.services());
    deployment.setCertificateStores(&stores);
    BrowserInfoList targets;
    QString problem;
    // Without --browser the targets are the selected entries of the deployment's default list;
    // otherwise every named browser must be installed or nothing is deployed.
    if (browsers_.isEmpty()) {
      targets = BrowserSelection::selectedOnly(deployment.getDefaultSelectedBrowserInfo());
    } else if (!namedBrowsers(browsers_, &targets, &problem)) {
      return failWith(problem);
    }
    const int32_t code = deployment.deployCert(path_, pfxPassword_, targets);
    // The file is recorded, and the page and browsers reported, only after the deployment
    // succeeded.
    if (code == rc::kOk) {
      recordCertificateFile(context.services(), path_, pfxPassword_);
      out.add(QStringLiteral("page"), deployment.lastPagePath().value_or(QString()));
      out.add(QStringLiteral("browsers"), identifiersOf(targets));
    }
    // The stores are reported even when the browser deployment failed, because they have results
    // of their own.
    const bool allStores = CliCertificateStores::report(deployment.lastStoreReport(), out);
    // Results are printed before any error. A failure with an empty store report prints nothing on
    // stdout.
    if (code == rc::kOk || !deployment.lastStoreReport().isEmpty()) out.print();
    if (code != rc::kOk) {
      // Having no answer gets a message about the installation itself; other codes get their own
      // text. Both carry the code.
      return failWith(
          code == rc::kNoAnswer ? QStringLiteral("瀏覽器憑證安裝失敗") : messageFor(code), code);
    }
    // A deployment that succeeded still exits with 1 when a store reported a failure, so a script
    // must not read that status as nothing installed.
    return allStores ? kExitOk : kExitFailure;
  }

 private:
  QString path_;
  QString pfxPassword_;
  QStringList browsers_;
  CliCertificateStores stores_;
};

// Mirrors deploy without a file or a browser choice: the certificate to remove is named by the cn
// the gateway library holds, or by an empty string when it has none.
class UndeployCommand : public SignedInCommand {
 public:
  QString name() const override { return QStringLiteral("undeploy"); }
  QString summary() const override {
    return QStringLiteral("remove the certificate from every installed browser");
  }

 protected:
  void addCommandOptions(QCommandLineParser &parser) const override {
    CliCertificateStores::addOption(parser);
  }
  bool prepareCommand(const QCommandLineParser &parser, SecretSource &secrets,
                      QString *problem) override {
    return stores_.prepare(parser, secrets, problem);
  }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    GatewaySession session(lib);
    if (!session.open(id_, password_)) return kExitFailure;
    const ApplicationRegistry registry;
    BrowserDeployment deployment(lib, registry);
    NssCertificateStores stores = stores_.stores(context.services());
    deployment.setCertificateStores(&stores);
    const int32_t code = deployment.removeDeploiedCert(lib.getCn().value_or(QString("")));
    if (code == rc::kOk) {
      out.add(QStringLiteral("page"), deployment.lastPagePath().value_or(QString()));
      // These are the browsers found installed after the removal call, not a list of those where a
      // certificate was actually removed.
      out.add(
          QStringLiteral("browsers"),
          identifiersOf(BrowserDiscovery::getBrowserInfo(registry).value_or(BrowserInfoList())));
    }
    const bool allStores = CliCertificateStores::report(deployment.lastStoreReport(), out);
    // As in deploy, a failed removal still prints whatever the stores reported, ahead of the error
    // line.
    if (code == rc::kOk || !deployment.lastStoreReport().isEmpty()) out.print();
    if (code != rc::kOk) {
      return failWith(
          code == rc::kNoAnswer ? QStringLiteral("瀏覽器憑證移除失敗") : messageFor(code), code);
    }
    // Success needs both the removal and every store to have worked.
    return allStores ? kExitOk : kExitFailure;
  }

 private:
  CliCertificateStores stores_;
};
}  // namespace

// The class is local to this file, so other code gets it only through this function, as a
// CliCommand.
std::unique_ptr<CliCommand> makeDeployCommand() {
  return std::make_unique<DeployCommand>();
}
std::unique_ptr<CliCommand> makeUndeployCommand() {
  return std::make_unique<UndeployCommand>();
}
