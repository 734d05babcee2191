#include "DataFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "CertificateAuthority.h"
#include "GatewayDatabase.h"
#include "Secrets.h"
#include "SysConfig.h"
#include "common/FileStore.h"

namespace {
constexpr char kMarker[] = "/.varo-devgateway";
constexpr QFileDevice::Permissions kOwnerDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool makePrivateDir(const QString &path) {
  return QDir().mkpath(path) && QFile::setPermissions(path, kOwnerDir);
}

// Ascii only, so that the page reads the same whether it is decoded as UTF-8 or as Big5.
const char *kDepCertPage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>VARO &#x6191;&#x8b49;</title>
<style>body{font-family:sans-serif;margin:2em}td{padding:.2em 1em;border-bottom:1px solid #ddd}</style>
</head><body>
<h1 id="title"></h1>
<table id="info"></table>
<p id="action"></p>
<script>
#importCertInfo#
(function () {
  var deploy = certInfo.opType === "deploy";
  document.getElementById("title").innerHTML = deploy ?
      "&#x5b89;&#x88dd;&#x6191;&#x8b49; (install certificate)" :
      "&#x79fb;&#x9664;&#x6191;&#x8b49; (remove certificate)";
  var keys = ["cn", "serial", "issuer", "subject", "notBefore", "notAfter", "certfinger"];
  var table = document.getElementById("info");
  for (var i = 0; i < keys.length; i++) {
    if (certInfo[keys[i]] === undefined) continue;
    var row = table.insertRow(-1);
    row.insertCell(0).textContent = keys[i];
    row.insertCell(1).textContent = certInfo[keys[i]];
  }
  var action = document.getElementById("action");
  if (deploy) {
    var link = document.createElement("a");
    link.href = "data:application/x-pkcs12;base64," + certInfo.b64P12Cert;
    link.download = certInfo.cn + ".p12";
    link.innerHTML = "&#x4e0b;&#x8f09;&#x6191;&#x8b49;&#x6a94; (download the PKCS#12 file)";
    action.appendChild(link);
  } else {
    action.textContent = "Remove the certificate " + certInfo.cn + " issued by " +
        certInfo.issuer + " in this browser's certificate settings.";
  }
})();
</script>
</body></html>
)PAGE";

const char *kReadmePage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>VARO</title></head><body>
<h1>VARO development gateway</h1>
<p>This page stands in for the customer's user manual.</p>
</body></html>
)PAGE";

const char *kUpdatePackage = "VARO development update package: a stand-in for the newer client.\n";
}  // namespace

DataFolder::DataFolder(QString path) : path_(QDir(path).absolutePath()) {}

QString DataFolder::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/varo-devgateway";
}

bool DataFolder::claim(QString *error) const {
  const QDir dir(path_);
  if (dir.exists() && !QFileInfo::exists(path_ + kMarker) &&
      !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty()) {
    *error = "the data folder " + path_ + " holds other files; choose an empty or new folder";
    return false;
  }
  if (!makePrivateDir(path_) ||
      !FileStore::save(path_ + kMarker, QStringLiteral("varo-devgateway\n"))) {
    *error = "cannot create the data folder " + path_;
    return false;
  }
  return true;
}

bool DataFolder::prepare(QString *error) const {
  if (!claim(error)) return false;
  if (!makePrivateDir(keys()) || !CertificateAuthority::createMissing(keys())) {
    *error = "cannot create the key material in " + keys();
    return false;
  }
  const auto db = GatewayDatabase::open(database());
  if (!db || !db->createSchema()) {
    *error = "cannot open the database " + database();
    return false;
  }
  if (!QFileInfo::exists(sysConfig()) && !SysConfig::writeDefault(sysConfig())) {
    *error = "cannot write " + sysConfig();
    return false;
  }
  if (!createPages() || !createDemoUser()) {
    *error = "cannot write the pages or the demo user in " + path_;
    return false;
  }
  return true;
}

bool DataFolder::createPages() const {
  if (!makePrivateDir(www())) return false;
  const std::pair<const char *, const char *> pages[] = {{"/depCert.html", kDepCertPage},
                                                         {"/readme.html", kReadmePage},
                                                         {"/varo-update.pkg", kUpdatePackage}};
  for (const auto &[name, content] : pages) {
    const QString file = www() + QLatin1String(name);
    if (!QFileInfo::exists(file) && !FileStore::save(file, QString::fromUtf8(content)))
      return false;
  }
  return true;
}

bool DataFolder::createDemoUser() const {
  if (QFileInfo::exists(demoFile())) return true;
  const auto db = GatewayDatabase::open(database());
  if (!db) return false;
  UserRecord user;
  user.id = Secrets::identityNumber();
  user.cn = user.id + "-00";
  const QString password = Secrets::randomText(12);
  const QString pin = Secrets::randomText(8, "0123456789");
  user.birthday = QDate(1970, 1, 1).addDays(Secrets::randomBelow(30 * 365)).toString("yyyyMMdd");
  user.passwordHash = Secrets::hash(password);
  user.pinHash = Secrets::hash(pin);
  if (!db->addUser(user)) return false;
  // Test credentials of this local tool, kept so that every start can print them again.
  const QString text = "VARO_DEMO_ID=" + user.id + "\nVARO_DEMO_PASSWORD=" + password +
                       "\nVARO_DEMO_PIN=" + pin + "\nVARO_DEMO_BIRTHDAY=" + user.birthday + "\n";
  return FileStore::save(demoFile(), text, FileStore::Access::OwnerOnly);
}

bool DataFolder::reset(QString *error) const {
  if (!QFileInfo::exists(path_ + kMarker)) {
    *error = path_ + " is not a data folder of varo-devgateway; nothing was removed";
    return false;
  }
  bool ok = QDir(keys()).removeRecursively() && QDir(www()).removeRecursively();
  for (const QString &file : {database(), database() + "-wal", database() + "-shm", sysConfig(),
                              demoFile(), path_ + kMarker}) {
    if (QFileInfo::exists(file)) ok = QFile::remove(file) && ok;
  }
  if (!ok) *error = "some files of " + path_ + " could not be removed";
  return ok;
}
