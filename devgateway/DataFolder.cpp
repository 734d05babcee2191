/*
 * Prepares the folder that the gateway runs from and clears it again on reset. prepare() goes in a
 * fixed order: the folder is claimed with a marker file, then come the key material, the database
 * schema, the default configuration, the pages and last the demo user, whose row needs the schema.
 * Configuration, pages and demo credentials are written only where their file is missing, so a
 * later start keeps what is there. reset() removes nothing unless it finds the marker that claim()
 * wrote.
 */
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
// Starts with a slash because it is joined to path_ without a separator.
constexpr char kMarker[] = "/.varo-devgateway";
constexpr QFileDevice::Permissions kOwnerDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// mkpath() also succeeds when the folder exists, so the mode is put back to 0700 on each call and
// not just on creation.
bool makePrivateDir(const QString &path) {
  return QDir().mkpath(path) && QFile::setPermissions(path, kOwnerDir);
}

// UTF-8, which the client reads first for both pages; the texts are the product's language.
const char *kDepCertPage = R"PAGE(<!DOCTYPE html>
<html lang="zh-Hant-TW"><head><meta charset="utf-8"><title>VARO 憑證</title>
<style>body{font-family:sans-serif;margin:2em}td{padding:.2em 1em;border-bottom:1px solid #ddd}</style>
</head><body>
<h1 id="title"></h1>
<table id="info"></table>
<p id="action"></p>
<script>
#importCertInfo#
(function () {
  var deploy = certInfo.opType === "deploy";
  document.getElementById("title").textContent = deploy ? "安裝憑證" : "移除憑證";
  var labels = {cn: "憑證名稱", serial: "序號", issuer: "發行者", subject: "主旨",
                notBefore: "生效日", notAfter: "到期日", certfinger: "憑證指紋"};
  var table = document.getElementById("info");
  for (var key in labels) {
    if (certInfo[key] === undefined) continue;
    var row = table.insertRow(-1);
    row.insertCell(0).textContent = labels[key];
    row.insertCell(1).textContent = certInfo[key];
  }
  var action = document.getElementById("action");
  if (deploy) {
    var link = document.createElement("a");
    link.href = "data:application/x-pkcs12;base64," + certInfo.b64P12Cert;
    link.download = certInfo.cn + ".p12";
    link.textContent = "下載憑證檔";
    action.appendChild(link);
    action.appendChild(document.createTextNode(
        "：下載後請在瀏覽器的憑證設定中匯入此檔（匯入密碼依閘道設定，預設為您的身分證字號）。"));
  } else {
    action.textContent = "請在瀏覽器的憑證設定（您的憑證）中，移除由「" + certInfo.issuer +
        "」發行的憑證「" + certInfo.cn + "」。";
  }
})();
</script>
</body></html>
)PAGE";

const char *kReadmePage = R"PAGE(<!DOCTYPE html>
<html lang="zh-Hant-TW"><head><meta charset="utf-8"><title>VARO 使用說明</title></head><body>
<h1>VARO 開發用註冊閘道</h1>
<p>本頁代替正式環境的使用手冊。</p>
</body></html>
)PAGE";

const char *kUpdatePackage = "VARO development update package: a stand-in for the newer client.\n";
}  // namespace

// The path is made absolute once, so a later change of the working directory does not move the
// folder. An empty path stands for the current directory.
DataFolder::DataFolder(const SystemLog &log, QString path)
    : log_(log), path_(QDir(path).absolutePath()) {}

QString DataFolder::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/varo-devgateway";
}

bool DataFolder::claim(QString *error) const {
  // A missing folder, an empty one and one with the marker pass. Hidden entries count as content,
  // so a folder with nothing but a dot file in it is refused.
  const QDir dir(path_);
  if (dir.exists() && !QFileInfo::exists(path_ + kMarker) &&
      !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty()) {
    *error = "the data folder " + path_ + " holds other files; choose an empty or new folder";
    return false;
  }
  if (!makePrivateDir(path_) ||
      !FileStore::save(log_, path_ + kMarker, QStringLiteral("varo-devgateway\n"))) {
    *error = "cannot create the data folder " + path_;
    return false;
  }
  return true;
}

// Stops at the first step that fails and reports that one. What earlier steps made stays in place,
// and the next call carries on from there.
bool DataFolder::prepare(QString *error) const {
  if (!claim(error)) return false;
  if (!makePrivateDir(keys()) || !CertificateAuthority::createMissing(log_, keys())) {
    *error = "cannot create the key material in " + keys();
    return false;
  }
  // open() creates the file if need be, and the schema statements skip tables that exist, so this
  // is repeatable on a filled database.
  const auto db = GatewayDatabase::open(database());
  if (!db || !db->createSchema()) {
    *error = "cannot open the database " + database();
    return false;
  }
  if (!QFileInfo::exists(sysConfig()) && !SysConfig::writeDefault(log_, sysConfig())) {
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
  // A file that exists is not rewritten, so a changed text above reaches only folders that lack
  // the file.
  const std::pair<const char *, const char *> pages[] = {{"/depCert.html", kDepCertPage},
                                                         {"/readme.html", kReadmePage},
                                                         {"/varo-update.pkg", kUpdatePackage}};
  for (const auto &[name, content] : pages) {
    const QString file = www() + QLatin1String(name);
    if (!QFileInfo::exists(file) && !FileStore::save(log_, file, QString::fromUtf8(content)))
      return false;
  }
  return true;
}

// The credentials file is the sign that the demo user exists. It holds the password and PIN in
// plain text, while the database gets only their hashes, so they could not be printed again
// without it.
bool DataFolder::createDemoUser() const {
  if (QFileInfo::exists(demoFile())) return true;
  const auto db = GatewayDatabase::open(database());
  if (!db) return false;
  UserRecord user;
  user.id = Secrets::identityNumber();
  user.cn = user.id + "-00";
  const QString password = Secrets::randomText(12);
  const QString pin = Secrets::randomText(8, "0123456789");
  // The range is 30 * 365 = 10950 days: an offset of 0 gives 19700101 and one of 10949 gives
  // 19991224.
  user.birthday = QDate(1970, 1, 1).addDays(Secrets::randomBelow(30 * 365)).toString("yyyyMMdd");
  user.passwordHash = Secrets::hash(password);
  user.pinHash = Secrets::hash(pin);
  // The row goes in before the file is written. A failed insert therefore leaves no file, and the
  // next start tries again with new values.
  if (!db->addUser(user)) return false;
  // Test credentials of this local tool, kept so that every start can print them again.
  const QString text = "VARO_DEMO_ID=" + user.id + "\nVARO_DEMO_PASSWORD=" + password +
                       "\nVARO_DEMO_PIN=" + pin + "\nVARO_DEMO_BIRTHDAY=" + user.birthday + "\n";
  return FileStore::save(log_, demoFile(), text, FileStore::Access::OwnerOnly);
}

bool DataFolder::reset(QString *error) const {
  if (!QFileInfo::exists(path_ + kMarker)) {
    *error = path_ + " is not a data folder of varo-devgateway; nothing was removed";
    return false;
  }
  // removeRecursively() returns true for a folder that is already gone, so a half-filled data
  // folder can be reset too.
  bool ok = QDir(keys()).removeRecursively() && QDir(www()).removeRecursively();
  // The names ending in -wal and -shm are the side files that SQLite keeps next to a database in
  // WAL mode.
  for (const QString &file : {database(), database() + "-wal", database() + "-shm", sysConfig(),
                              demoFile(), path_ + kMarker}) {
    // remove() stands before ok in the condition, so each file is still tried after an earlier
    // failure, and one failure is enough to make the result false.
    if (QFileInfo::exists(file)) ok = QFile::remove(file) && ok;
  }
  if (!ok) *error = "some files of " + path_ + " could not be removed";
  return ok;
}
