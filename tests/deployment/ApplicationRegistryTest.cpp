// The application registry over fake desktop entries: which browsers are installed, the
// default "https" handler, opening an address without a shell.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "FakeBrowsers.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BrowserDiscovery.h"
#include "platform/MimeAppsList.h"
#include "support/TempHome.h"

namespace {
using Where = FakeBrowsers::Where;
const QString kChrome = ApplicationRegistry::kChrome;
const QString kFirefox = ApplicationRegistry::kFirefox;
const QString kSafari = ApplicationRegistry::kSafari;

// Each test gets a fresh fixture. Members are built in the order written, so the temporary home
// and the fake application folders exist before the registry, and they are torn down after it.
class Registry : public ::testing::Test {
 protected:
  TempHome home;
  FakeBrowsers browsers;
  ApplicationRegistry registry;
  CoreServices services;
};

TEST_F(Registry, NothingInstalled) {
  // These two desktop IDs only resemble the known ones; the lookup goes by exact ID, not by a
  // similar name.
  browsers.install("chromium-browser.desktop", "Not ours");
  browsers.install("org.mozilla.firefox.desktop", "Not ours either");
  // With no browser found the result is absent, not an empty list, both directly and through
  // CommonUtility.
  EXPECT_FALSE(BrowserDiscovery::getBrowserInfo());
  EXPECT_FALSE(CommonUtility(services).getBrowserInfo());
  EXPECT_EQ(registry.defaultHandler("https"), "");
  EXPECT_FALSE(registry.openUrl(services.log(), "file:////x", kChrome));
}

TEST_F(Registry, DiscoveryFindsTheIdentifiersInOrderWithTheirRecords) {
  // Firefox is installed first, yet it comes second in the result: the order is that of the
  // identifiers, not of installation.
  const QString firefox =
      browsers.install("firefox-esr.desktop", "Firefox ESR", Where::SecondDataDir);
  const QString chromium = browsers.install("chromium.desktop", "Chromium");
  browsers.install("safari.desktop", "Safari");  // no Linux identifier maps to it
  browsers.setDefault("firefox-esr.desktop");
  const auto found = BrowserDiscovery::getBrowserInfo();
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2);
  // With no google-chrome entry installed, Chromium stands in for Chrome and is reported under
  // Chrome's identifier with its own name and path.
  EXPECT_EQ(found->at(0), (BrowserInfo{{"bundleId", kChrome},
                                       {"name", "Chromium"},
                                       {"path", chromium},
                                       {"defaultBrowser", "N"}}));  // no version: the key is absent
  EXPECT_EQ(found->at(1), (BrowserInfo{{"bundleId", kFirefox},
                                       {"name", "Firefox ESR"},
                                       {"path", firefox},
                                       {"defaultBrowser", "Y"}}));
  EXPECT_EQ(registry.iconName(chromium), QString("chromium"));
  EXPECT_FALSE(registry.pathForIdentifier(kSafari));
}

TEST_F(Registry, PreferredEntriesAndPrecedence) {
  // google-chrome before chromium, firefox before firefox-esr; the data home before the data
  // folders, the first data folder before the second.
  browsers.install("chromium.desktop", "Chromium", Where::DataHome);
  // Chrome sits in the last folder searched while Chromium sits in the first, so this shows that
  // the preferred ID counts before the folder.
  const QString chrome =
      browsers.install("google-chrome.desktop", "Google Chrome", Where::SecondDataDir);
  browsers.install("firefox.desktop", "System Firefox", Where::SecondDataDir);
  const QString mine = browsers.install("firefox.desktop", "My Firefox", Where::DataHome);
  browsers.install("firefox-esr.desktop", "ESR");
  EXPECT_EQ(registry.pathForIdentifier(kChrome), chrome);
  EXPECT_EQ(registry.pathForIdentifier(kFirefox), mine);
  EXPECT_EQ(registry.displayName(mine), QString("My Firefox"));

  // A hidden entry in the data home removes the system's one; a missing TryExec program
  // means not installed; a sub-folder entry has its folder in the ID.
  browsers.install("google-chrome.desktop", "Gone", Where::DataHome, "Hidden=true\n");
  // The hidden entry masks the Google Chrome of the second data folder, so the search moves on to
  // the next ID, chromium.desktop.
  EXPECT_EQ(registry.pathForIdentifier(kChrome),
            browsers.applications(Where::DataHome) + "/chromium.desktop");
  browsers.install("firefox.desktop", "Broken", Where::DataHome, "TryExec=/nonexistent/firefox\n");
  // The broken entry in the data home masks the working firefox.desktop of the second data folder
  // in the same way, so the result is firefox-esr and not the system's Firefox.
  EXPECT_EQ(registry.pathForIdentifier(kFirefox),
            browsers.applications(Where::FirstDataDir) + "/firefox-esr.desktop");
  // With this Chromium gone, the only chromium.desktop left is the Type=Link entry written next.
  QFile::remove(browsers.applications(Where::DataHome) + "/chromium.desktop");
  const QString nested =
      FakeBrowsers::writeEntry(browsers.applications(Where::FirstDataDir) + "/chromium.desktop",
                               "[Desktop Entry]\nType=Link\nName=x\nExec=x\n");
  EXPECT_FALSE(registry.pathForIdentifier(kChrome));  // not an application
  QFile::remove(nested);
  EXPECT_FALSE(registry.pathForIdentifier(kChrome));  // the hidden entry still masks its ID
  QFile::remove(browsers.applications(Where::DataHome) + "/google-chrome.desktop");
  // A sub-folder becomes part of the ID with a dash, so google/chrome.desktop has the ID
  // google-chrome.desktop. With the hidden entry removed, the Chrome of the second data folder is
  // visible again, but this one lies in the first data folder and wins.
  FakeBrowsers::writeEntry(browsers.applications(Where::FirstDataDir) + "/google/chrome.desktop",
                           "[Desktop Entry]\nType=Application\nName=Nested\nExec=x %U\n");
  EXPECT_EQ(registry.pathForIdentifier(kChrome),
            browsers.applications(Where::FirstDataDir) + "/google/chrome.desktop");
}

TEST_F(Registry, DefaultHandlerFromMimeAppsLists) {
  browsers.install("google-chrome.desktop", "Google Chrome");
  browsers.install("firefox.desktop", "Firefox");
  browsers.install("chromium.desktop", "Chromium");
  // Writes the system-wide list, the counterpart of setDefault, which writes the user's.
  const auto systemList = [&](const QString &ids) {
    FakeBrowsers::writeEntry(browsers.folder("config-sys") + "/mimeapps.list",
                             "[Default Applications]\nx-scheme-handler/https=" + ids + "\n");
  };
  const struct {
    QString user;    // "" = no user file
    QString system;  // "" = no system file
    QString expected;
  } cases[] = {
      {"", "", ""},
      {"", "firefox.desktop;", kFirefox},
      {"google-chrome.desktop;", "firefox.desktop;", kChrome},  // the user's file first
      {"missing.desktop;firefox.desktop", "", kFirefox},        // first installed entry
      {"missing.desktop;", "google-chrome.desktop", kChrome},   // none installed: next file
      {"chromium.desktop", "", ""},  // Chromium, while Chrome's identifier means google-chrome
      {"org.gnome.Epiphany.desktop", "", ""},
  };
  for (const auto &c : cases) {
    // Both lists are removed before each row, or a row with an empty column would still see the
    // file of the row before.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
    QFile::remove(browsers.folder("config-sys") + "/mimeapps.list");
    if (!c.user.isEmpty()) browsers.setDefault(c.user);
    if (!c.system.isEmpty()) systemList(c.system);
    EXPECT_EQ(registry.defaultHandler("https"), c.expected)
        << c.user.toStdString() << " / " << c.system.toStdString();
  }
  // A desktop-specific list comes before the general one.
  browsers.setDefault("firefox.desktop");
  // The file name takes its prefix from XDG_CURRENT_DESKTOP in lower case, so KDE reads
  // kde-mimeapps.list. Firefox stays in the general list to show which of the two wins.
  FakeBrowsers::writeEntry(
      qEnvironmentVariable("XDG_CONFIG_HOME") + "/kde-mimeapps.list",
      "[Default Applications]\nx-scheme-handler/https=google-chrome.desktop\n");
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_EQ(registry.defaultHandler("https"), kChrome);
}

// The default "https" handler as xdg-mime names it, from every place the desktop looks.
TEST_F(Registry, DefaultApplicationAgreesWithXdgMime) {
  // The installed xdg-mime serves as the reference, so each row checks its expected value against
  // the real tool as well as against MimeAppsList.
  const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
  if (xdgMime.isEmpty()) GTEST_SKIP() << "xdg-mime is not installed (xdg-utils)";
  browsers.install("chromium.desktop", "Chromium");
  browsers.install("firefox.desktop", "Firefox");
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString dataHome = browsers.applications(Where::DataHome);
  const QString dataA = browsers.applications(Where::FirstDataDir);
  const QString dataB = browsers.applications(Where::SecondDataDir);
  const auto defaults = [](const QString &id) {
    return "[Default Applications]\nx-scheme-handler/https=" + id + "\n";
  };
  // The text/html line is there to mislead: a reader that took the first entry of the cache
  // without looking at the type would answer firefox.desktop.
  const auto cache = [](const QString &ids) {
    return "[MIME Cache]\ntext/html=firefox.desktop;\nx-scheme-handler/https=" + ids + "\n";
  };
  using Files = QList<QPair<QString, QString>>;  // path, text
  // Each row lists the only association files that exist while it runs. An empty expected value
  // means that no default is found.
  const struct {
    const char *what;
    Files files;
    QString expected;
  } cases[] = {
      {"nothing", {}, ""},
      {"system cache",
       {{dataB + "/mimeinfo.cache", cache("chromium.desktop;firefox.desktop;")}},
       "chromium.desktop"},
      {"first data folder's cache first",
       {{dataA + "/mimeinfo.cache", cache("firefox.desktop;")},
        {dataB + "/mimeinfo.cache", cache("chromium.desktop;")}},
       "firefox.desktop"},
      {"defaults.list before the cache",
       {{dataA + "/mimeinfo.cache", cache("firefox.desktop;")},
        {dataB + "/defaults.list", defaults("chromium.desktop")}},
       "firefox.desktop"},
      {"defaults.list of the same folder",
       {{dataA + "/mimeinfo.cache", cache("firefox.desktop;")},
        {dataA + "/defaults.list", defaults("chromium.desktop")}},
       "chromium.desktop"},
      {"any mimeapps.list before the lists",
       {{dataB + "/mimeapps.list", defaults("firefox.desktop")},
        {dataA + "/defaults.list", defaults("chromium.desktop")}},
       "firefox.desktop"},
      {"config folders before data folders",
       {{dataHome + "/mimeapps.list", defaults("firefox.desktop")},
        {browsers.folder("config-sys") + "/mimeapps.list", defaults("chromium.desktop")}},
       "chromium.desktop"},
      {"desktop-specific first",
       {{config + "/mimeapps.list", defaults("firefox.desktop")},
        {config + "/x-test-mimeapps.list", defaults("chromium.desktop")}},
       "chromium.desktop"},
      {"added associations are no default",
       {{config + "/mimeapps.list",
         "[Added Associations]\nx-scheme-handler/https=firefox.desktop;\n"},
        {dataA + "/mimeinfo.cache", cache("chromium.desktop;")}},
       "chromium.desktop"},
      {"not installed: the next file",
       {{config + "/mimeapps.list", defaults("gone.desktop")},
        {dataA + "/mimeinfo.cache", cache("firefox.desktop;")}},
       "firefox.desktop"},
  };
  // Makes x-test-mimeapps.list the desktop-specific list, again by the lower-case form of the
  // name.
  qputenv("XDG_CURRENT_DESKTOP", "X-Test");
  for (const auto &c : cases) {
    // Clears the association files from all five folders, so nothing carries over between rows.
    // The filters spare the .desktop entries, which have to stay installed.
    for (const QString &dir : {config, browsers.folder("config-sys"), dataHome, dataA, dataB}) {
      for (const QString &name : QDir(dir).entryList({"*.list", "*.cache"})) {
        QFile::remove(dir + "/" + name);
      }
    }
    for (const auto &[path, text] : c.files) FakeBrowsers::writeEntry(path, text);
    // The child inherits this process's environment, so xdg-mime searches the same fake folders as
    // the code under test.
    QProcess xdg;
    xdg.start(xdgMime, {"query", "default", "x-scheme-handler/https"});
    ASSERT_TRUE(xdg.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(xdg.readAllStandardOutput()).trimmed(), c.expected) << c.what;
    // An absent default is turned into empty text to match what xdg-mime prints when it finds
    // none.
    EXPECT_EQ(MimeAppsList::defaultApplication("x-scheme-handler/https").value_or(""), c.expected)
        << c.what;
  }
  // The files of the last row are still in place: the user's list names an entry that is not
  // installed, so the cache's Firefox is the answer.
  EXPECT_EQ(registry.defaultHandler("https"), kFirefox);  // the last case

  // A removed association is passed over, in the list that removes it and after it.
  FakeBrowsers::writeEntry(config + "/mimeapps.list",
                           "[Removed Associations]\nx-scheme-handler/https=firefox.desktop;\n");
  // The cache still offers Firefox first, but the removal in the user's list, which is read
  // earlier, also applies here, so Chromium is next.
  FakeBrowsers::writeEntry(dataA + "/mimeinfo.cache", cache("firefox.desktop;chromium.desktop;"));
  EXPECT_EQ(MimeAppsList::defaultApplication("x-scheme-handler/https"),
            std::optional<QString>("chromium.desktop"));
  // Chromium answers to Chrome's identifier here because no google-chrome entry is installed in
  // this test. Where one is, chromium.desktop as the default gives an empty handler instead.
  EXPECT_EQ(registry.defaultHandler("https"), kChrome);
}

TEST_F(Registry, OpensTheAddressWithTheEntrysExecWithoutAShell) {
  // The Path line makes the home the working folder of the started program. If a shell ever ran
  // the touch command, its file would land there, which is where the check below looks.
  browsers.install("google-chrome.desktop", "Chrome", Where::FirstDataDir,
                   "Path=" + home.path() + "\n", "--profile \"my dir\" '$(touch pwned)' %U");
  // The home path already begins with a slash, so the address has four of them after "file:". It
  // has to reach the browser unchanged.
  const QString url = "file:///" + home.path() + "/.zelp/ZELPDepCert.1.html";
  EXPECT_TRUE(registry.openUrl(services.log(), url, kChrome));
  // The browser runs as a separate process, so its call may be recorded only after openUrl has
  // returned; the test therefore waits for it.
  const QStringList calls = browsers.waitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  // Arguments are separated by tabs in the record. Double quotes keep "my dir" together as one
  // argument, while single quotes do not quote in an Exec line, so the $(touch pwned) text splits
  // at its space and keeps its quote marks. %U is replaced by the address.
  EXPECT_EQ(calls.first(), "google-chrome.desktop\t--profile\tmy dir\t'$(touch\tpwned)'\t" + url);
  EXPECT_FALSE(QFile::exists(home.path() + "/pwned"));
  EXPECT_TRUE(url.startsWith("file:////"));

  // %x is not a field code of the desktop entry format, so the whole line is refused instead of
  // being started with the code dropped or passed on.
  browsers.install("firefox.desktop", "Firefox", Where::FirstDataDir, "", "%x");
  EXPECT_FALSE(registry.openUrl(services.log(), url, kFirefox));  // an Exec line that is not valid
}
}  // namespace
