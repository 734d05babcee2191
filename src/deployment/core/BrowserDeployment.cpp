/*
 * Puts a certificate into the user's browsers, or takes it out, along two separate paths: a
 * generated web page opened in the browsers and, when stores are set, the browsers' own databases.
 * Both operations first clear the store report, then run the page path and after it the store
 * path, and return the code of the page path alone. The page path downloads the template, fills it
 * with a script, writes the file and opens its address. What the stores did is kept in
 * storeReport_, so it must be read before the next operation.
 */
#include "deployment/core/BrowserDeployment.h"

#include <QStringDecoder>

#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "common/SystemLog.h"
#include "common/TransportState.h"
#include "deployment/core/BrowserSelection.h"
#include "deployment/core/DeploymentPage.h"
#include "deployment/core/DeploymentPageFile.h"
#include "pki/Pkcs12PasswordChange.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BrowserDiscovery.h"
#include "platform/nss/CertificateStores.h"

namespace {
QStringList identifiersOf(const BrowserInfoList &browsers) {
  QStringList identifiers;
  for (const BrowserInfo &browser : browsers)
    identifiers << browser.value(QStringLiteral("bundleId"));
  return identifiers;
}
}  // namespace

BrowserDeployment::BrowserDeployment(DeploymentGateway &lib, const ApplicationRegistry &registry)
    : lib_(lib), registry_(registry) {}

CoreServices &BrowserDeployment::services() const {
  return lib_.transport().services();
}

BrowserInfoList BrowserDeployment::getDefaultSelectedBrowserInfo() {
  const auto selected = lib_.getSysCfg(QStringLiteral("depCert.selectedBrowser"));
  return BrowserSelection::defaultSelected(lib_.getSysCfg(QStringLiteral("depCert.mode")), selected,
                                           BrowserDiscovery::getBrowserInfo(registry_));
}

std::optional<QString> BrowserDeployment::downloadTemplate(bool forRemoval) {
  const auto url = lib_.getSysCfg(QStringLiteral("depCert.templateUrl"));
  if (!url) return std::nullopt;
  const auto bytes = CommonUtility(lib_.transport()).httpDownload(*url);
  // An empty body counts as a failed download.
  if (!bytes || bytes->isEmpty()) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens in the conversion to QString, so hasError is meaningful only after this line.
  // Stateless makes a character cut off at the end an error as well.
  QString text = decoder(*bytes);
  if (!decoder.hasError()) return text;
  // One address serves both pages: removal also takes a template written in Big5.
  if (forRemoval) return CommonUtility::decodeBig5(*bytes);
  // A template that is not valid text would make a broken page: treated as no template.
  return std::nullopt;
}

int32_t BrowserDeployment::deployCert(const QString &pfxFilePath, const QString &pfxFilePwd,
                                      const std::optional<BrowserInfoList> &browserInfo) {
  // Cleared before the early return, so a run that stops there does not show the report of the one
  // before.
  storeReport_.clear();
  if (!browserInfo || browserInfo->isEmpty()) return rc::kNoAnswer;
  const int32_t result = deployPage(pfxFilePath, pfxFilePwd, *browserInfo);
  // Runs even when the page failed, for example without a template; result is not changed by it.
  installIntoStores(pfxFilePath, pfxFilePwd, *browserInfo);
  return result;
}

void BrowserDeployment::installIntoStores(const QString &pfxFilePath, const QString &pfxFilePwd,
                                          const BrowserInfoList &browsers) {
  if (!stores_) return;
  std::optional<CertInfo> record;
  // The file is opened once more as a check: with a wrong password no database is touched and the
  // report stays empty.
  if (RSAUtility(services()).loadPfx(pfxFilePath, pfxFilePwd, &record) != rc::kOk) return;
  storeReport_ = stores_->install(pfxFilePath, pfxFilePwd, identifiersOf(browsers));
}

int32_t BrowserDeployment::deployPage(const QString &pfxFilePath, const QString &pfxFilePwd,
                                      const BrowserInfoList &browsers) {
  // The template comes first: without it the caller gets kNoAnswer even if the file could not have
  // been opened either.
  const auto pageTemplate = downloadTemplate(false);
  if (!pageTemplate) return rc::kNoAnswer;
  std::optional<QString> b64Cert, b64P12;
  std::optional<CertInfo> record;
  const int32_t opened =
      RSAUtility(services()).loadPfx(pfxFilePath, pfxFilePwd, &b64Cert, &b64P12, &record);
  if (opened != rc::kOk) return opened;
  const SystemLog &log = services().log();
  const QString pagePassword = DeploymentPage::pagePassword(
      lib_.getSysCfg(QStringLiteral("custom.PAXDepCert.defalutPwdFormat")),
      lib_.getUserIdno().value_or(QString("")));
  // The page's copy is built in memory: the user's file is never re-protected and restored.
  QByteArray pageP12;
  const int32_t result =
      Pkcs12PasswordChange::build(log, pfxFilePath, pfxFilePwd, pagePassword, &pageP12);
  // A failed build does not end the work: b64P12 keeps what loadPfx gave, the page is still made,
  // and the failing code is returned at the end.
  if (result == rc::kOk) {
    b64P12 = CommonUtility(services())
                 .base64Encode(reinterpret_cast<const unsigned char *>(pageP12.constData()),
                               int32_t(pageP12.size()));
  }
  const QString script = DeploymentPage::deployScript(
      record.value_or(CertInfo()), b64P12.value_or(QString("")), b64Cert.value_or(QString("")));
  const auto filled = DeploymentPage::fill(*pageTemplate, script);
  if (!filled) return rc::kNoAnswer;
  const auto page = DeploymentPageFile::write(log, *filled);
  if (!page.saved) return rc::kNoAnswer;  // a full disk: no browser is sent to a missing page
  // Set only once the file is on disk; after an earlier return it still names the previous page.
  lastPagePath_ = page.path;
  for (const BrowserInfo &browser : browsers) {
    registry_.openUrl(log, page.url, browser.value(QStringLiteral("bundleId")));
  }
  return result;
}

int32_t BrowserDeployment::removeDeploiedCert(const QString &cn) {
  storeReport_.clear();
  const auto browsers = BrowserDiscovery::getBrowserInfo(registry_);
  if (!browsers) return rc::kNoAnswer;
  std::optional<CertInfo> description;
  // description carries the gateway's answer from the page path to the store path, which saves a
  // second query; it stays empty when the template is missing.
  const int32_t result = removePage(*browsers, cn, &description);
  removeFromStores(*browsers, cn, description);
  return result;
}

void BrowserDeployment::removeFromStores(const BrowserInfoList &browsers, const QString &cn,
                                         std::optional<CertInfo> description) {
  if (!stores_) return;
  // Without a template the page gave up before asking the gateway; ask here then.
  std::optional<QString> dropped;
  if (!description && lib_.qrySvrCertInfo(cn, &description, &dropped) != rc::kOk) return;
  // Every certificate of the user's name from the gateway's issuer: earlier ones too.
  const QString issuer = description->value(QStringLiteral("issuer"));
  // The caller's cn steps in only when the record has no "cn" entry; an entry that is present but
  // empty ends the removal on the next line.
  const QString name = description->value(QStringLiteral("cn"), cn);
  if (issuer.isEmpty() || name.isEmpty()) return;
  storeReport_ = stores_->remove(issuer, name, identifiersOf(browsers));
}

int32_t BrowserDeployment::removePage(const BrowserInfoList &browsers, const QString &cn,
                                      std::optional<CertInfo> *description) {
  const auto pageTemplate = downloadTemplate(true);
  if (!pageTemplate) return rc::kNoAnswer;
  std::optional<QString> dropped;
  const int32_t queried = lib_.qrySvrCertInfo(cn, description, &dropped);
  if (queried != rc::kOk) {
    // A failed query may have left part of a record; emptied, it makes removeFromStores ask again
    // instead of using it.
    description->reset();
    return queried;
  }
  const QString script = DeploymentPage::removeScript(description->value_or(CertInfo()));
  const auto filled = DeploymentPage::fill(*pageTemplate, script);
  if (!filled) return rc::kNoAnswer;
  const SystemLog &log = services().log();
  const auto page = DeploymentPageFile::write(log, *filled);
  if (!page.saved) return rc::kNoAnswer;  // a full disk: no browser is sent to a missing page
  lastPagePath_ = page.path;
  for (const BrowserInfo &browser : browsers) {
    // A browser that does not open is logged and the next one tried; the result remains kOk.
    if (!registry_.openUrl(log, page.url, browser.value(QStringLiteral("bundleId")))) {
      log.write(QStringLiteral("open fail!!"));
    }
  }
  return rc::kOk;
}
