/*
 * Writes a default key=value file and reads such a file back as a list of entries, filling in the
 * gateway's origin on the way. Reading is lenient: a file that cannot be read gives an empty list,
 * and unusable lines are skipped without an error.
 */
#include "SysConfig.h"

#include <QRegularExpression>
#include <QStringList>

#include "common/FileStore.h"

namespace {
const char *kDefault =
    R"(# Configuration handed out by the development gateway (getSysCfg), one key=value a line.
# "@ORIGIN@" stands for this gateway's https://host:port; "#desktop#", "#userHome#", "#userId#"
# and "#cn#" are the client's own placeholders and pass through unchanged.
default.pfxFilePath=#desktop#/VARO
default.pfxFileName=#userId#.pfx
pfx.pwd.prompt=憑證檔密碼須為 8 至 16 個字元，且包含大寫英文字母、小寫英文字母及數字
pfx.pwd.minLen=8
pfx.pwd.maxLen=16
pfx.pwd.digit=Y
pfx.pwd.UCAlpha=Y
pfx.pwd.LCAlph=Y
pfx.pwd.punctuation=N
depCert.mode=M
depCert.selectedBrowser=DEFAULT
depCert.templateUrl=@ORIGIN@/KVETH/pages/depCert.html
app.mac.dlUrl=@ORIGIN@/KVETH/download/varo-update.pkg
custom.PAXDepCert.defalutPwdFormat=#certUserId#
custom.PAXReadme=@ORIGIN@/KVETH/pages/readme.html
)";
}  // namespace

bool SysConfig::writeDefault(const SystemLog &log, const QString &path) {
  return FileStore::save(log, path, QString::fromUtf8(kDefault));
}

SysConfig::Entries SysConfig::read(const QString &path, const QString &origin) {
  static const QRegularExpression xmlName(QStringLiteral("^[A-Za-z_][A-Za-z0-9._-]*$"));
  Entries out;
  const auto text = FileStore::readText(path);
  if (!text) return out;
  for (QString line : text->split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) continue;
    const qsizetype eq = line.indexOf(u'=');
    // Skips lines with no equals sign or with nothing before it.
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    // Keys must be able to serve as XML element names, and rtnCode and rtnMsg are left out because
    // each reply already carries its own.
    if (!xmlName.match(key).hasMatch() || key == QLatin1String("rtnCode") ||
        key == QLatin1String("rtnMsg")) {
      continue;
    }
    // Only the first equals sign splits, so a=b=c gives key a and value b=c; unlike the key, the
    // value keeps its spaces.
    out.emplace_back(key, line.mid(eq + 1).replace(QLatin1String("@ORIGIN@"), origin));
  }
  return out;
}
