// Where the databases are: profiles.ini of the usual, snap and Flatpak Firefox, and Chrome's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/nss/NssDatabaseLocator.h"
#include "support/OpensslCli.h"

namespace {
const QString kChrome = "com.google.Chrome";
const QString kFirefox = "org.mozilla.Firefox";

// Keeps the order of the list, so comparing its result also checks which databases come first.
QStringList pathsOf(const NssDatabaseList &databases) {
  QStringList paths;
  for (const NssDatabase &database : databases) paths << database.path;
  return paths;
}

class NssDatabaseLocatorTest : public ::testing::Test {
 protected:
  // Makes the folder and returns its absolute path, so one call both sets a profile up and gives
  // the value to expect.
  QString folder(const QString &relative) const {
    QDir().mkpath(home.path() + "/" + relative);
    return home.path() + "/" + relative;
  }
  void ini(const QString &firefoxDir, const QString &text) const {
    writeFile(folder(firefoxDir) + "/profiles.ini", text.toUtf8());
  }
  QTemporaryDir home;
  // Lies outside the home, for absolute profile paths and for a config folder that is not below ~.
  QTemporaryDir elsewhere;
};

TEST_F(NssDatabaseLocatorTest, EveryListedProfileOfEveryInstallation) {
  const QString usual = folder(".mozilla/firefox/a.default-release");
  // Really exists, so its absence from the result comes from its section number and not from a
  // missing folder.
  folder(".mozilla/firefox/late");
  const QString absolute = elsewhere.path() + "/abs";
  QDir().mkpath(absolute);
  // The sections are written out of order, and the result is expected by number: Profile0 before
  // Profile1. Profile2 names a folder that was never made and Profile3 repeats the path of
  // Profile0, so neither adds a database: five sections give two.
  ini(".mozilla/firefox",
      "[Install4F96D1932A9F858E]\nDefault=a.default-release\n\n"
      "[Profile1]\nName=abs\nIsRelative=0\nPath=" +
          absolute +
          "\n\n"
          "[Profile0]\nName=default-release\nIsRelative=1\nPath=a.default-release\nDefault=1\n\n"
          "[Profile2]\nName=gone\nIsRelative=1\nPath=missing\n\n"
          "[Profile3]\nName=again\nIsRelative=1\nPath=a.default-release\n\n"
          // Firefox stops at the first missing number: Profile5 is not read.
          "[Profile5]\nName=late\nIsRelative=1\nPath=late\n");
  const QString snap = folder("snap/firefox/common/.mozilla/firefox/s.default");
  // Without an IsRelative line the path still counts from the folder of profiles.ini.
  ini("snap/firefox/common/.mozilla/firefox", "[Profile0]\nName=snappy\nPath=s.default\n");
  const QString flatpak = folder(".var/app/org.mozilla.firefox/.mozilla/firefox/f.default");
  // Line ends are CRLF here: neither the path nor the label may keep the carriage return.
  ini(".var/app/org.mozilla.firefox/.mozilla/firefox",
      "[Profile0]\r\nName=flat\r\nIsRelative=1\r\nPath=f.default\r\n");

  const NssDatabaseList found = NssDatabaseLocator(home.path()).forBrowsers({kFirefox});
  EXPECT_EQ(pathsOf(found), (QStringList{usual, absolute, snap, flatpak}));
  ASSERT_EQ(found.size(), 4);
  EXPECT_EQ(found[0].label, "Firefox 設定檔「default-release」");
  EXPECT_EQ(found[2].label, "Firefox (snap) 設定檔「snappy」");
  EXPECT_EQ(found[3].label, "Firefox (Flatpak) 設定檔「flat」");
  for (const NssDatabase &database : found) {
    EXPECT_EQ(database.profileDir, database.path);
    EXPECT_TRUE(database.found);
  }
}

// Where current Firefox puts a new user's profiles, and a profile reached from two places is
// one database.
TEST_F(NssDatabaseLocatorTest, ProfilesUnderTheXdgConfigFolderEachOnce) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const QString usual = folder(".mozilla/firefox/u.default");
  const QString shared = folder(".config/mozilla/firefox/s.default");
  // A second name for the same folder. The path expected is the one it is first reached by, with
  // the link not resolved.
  const QString link = home.path() + "/link-to-s";
  ASSERT_TRUE(QFile::link(shared, link));
  ini(".mozilla/firefox",
      "[Profile0]\nName=usual\nPath=u.default\n\n"
      "[Profile1]\nName=same\nIsRelative=0\nPath=" +
          link + "\n");
  ini(".config/mozilla/firefox", "[Profile0]\nName=new-user\nPath=s.default\n");
  // An inherited value could lead away from the temporary home; with none, ~/.config is used.
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(pathsOf(NssDatabaseLocator(home.path()).forBrowsers({kFirefox})),
            (QStringList{usual, link}));
  // With the link gone Profile1 leads nowhere, so the folder is reached through the other
  // profiles.ini and listed under its own path.
  QFile::remove(link);
  EXPECT_EQ(pathsOf(NssDatabaseLocator(home.path()).forBrowsers({kFirefox})),
            (QStringList{usual, shared}));

  // $XDG_CONFIG_HOME elsewhere: its profiles, not those of ~/.config.
  const QString config = elsewhere.path() + "/config";
  QDir().mkpath(config + "/mozilla/firefox/x.default");
  writeFile(config + "/mozilla/firefox/profiles.ini", "[Profile0]\nName=x\nPath=x.default\n");
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  const NssDatabaseList found = NssDatabaseLocator(home.path()).forBrowsers({kFirefox});
  EXPECT_EQ(pathsOf(found), (QStringList{usual, config + "/mozilla/firefox/x.default"}));
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[1].label, "Firefox 設定檔「x」");
  qputenv("XDG_CONFIG_HOME", saved);
  // qgetenv gives a null array for a variable that was not set, and putting that back leaves it
  // set but empty.
  if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(NssDatabaseLocatorTest, ChromeFirstWhenChosenFirstAndNoneForSafari) {
  // Four names go in and two entries come out: Safari has none and the second Chrome adds none.
  const NssDatabaseList found =
      NssDatabaseLocator(home.path()).forBrowsers({"com.apple.Safari", kChrome, kFirefox, kChrome});
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0].path, home.path() + "/.pki/nssdb");
  EXPECT_TRUE(found[0].createWhenMissing);
  EXPECT_TRUE(found[0].profileDir.isEmpty());
  // No profile yet: Firefox is still named, with nowhere to go.
  EXPECT_EQ(found[1].browser, kFirefox);
  EXPECT_FALSE(found[1].found);

  // The snap's database is listed once its folder exists, after the usual one, which is named
  // although it has not been made.
  const QString snapChromium = folder("snap/chromium/current/.pki/nssdb");
  EXPECT_EQ(pathsOf(NssDatabaseLocator(home.path()).forBrowsers({kChrome})),
            (QStringList{home.path() + "/.pki/nssdb", snapChromium}));
}
}  // namespace
