// The default choice of target browsers from "depCert.mode" and "depCert.selectedBrowser".
#include <gtest/gtest.h>

#include "deployment/core/BrowserSelection.h"
#include "platform/ApplicationRegistry.h"

namespace {
BrowserInfo record(const char *id, bool isDefault) {
  return {
      {"bundleId", id}, {"name", id}, {"path", "/p"}, {"defaultBrowser", isDefault ? "Y" : "N"}};
}

// All three installed, in discovery order; the default handler as given.
BrowserInfoList allThree(const char *defaultId = "") {
  BrowserInfoList out;
  for (const char *id : {ApplicationRegistry::kSafari, ApplicationRegistry::kChrome,
                         ApplicationRegistry::kFirefox}) {
    out << record(id, QByteArray(id) == defaultId);
  }
  return out;
}

QString selectedFlags(const BrowserInfoList &records) {
  QString flags;
  for (const BrowserInfo &r : records) flags += r.value("selected");
  return flags;
}

TEST(BrowserSelection, DefaultChoiceTable) {
  const char *firefox = ApplicationRegistry::kFirefox;
  const struct {
    std::optional<QString> mode;
    std::optional<QString> list;
    const char *defaultId;
    const char *expected;  // "selected" of Safari, Chrome, Firefox
  } cases[] = {
      {"M", "Chrome,ALL,Safari", "", "YYY"},  // ALL selects every record and ends the walk
      {"N", "Chrome,ALL,Safari", "", "YYY"},
      {"S", "Chrome,ALL,Safari", "", "NYN"},  // only the first entry that is not ALL
      {"S", "ALL,DEFAULT", firefox, "NNY"},
      {"S", "ALL", firefox, "NNN"},
      {"M", "DEFAULT,DEFAULT", firefox, "NNY"},
      {"M", "DEFAULT", "", "NNN"},                  // no default handler among them
      {"M", "Firefox,FIREFOX,firefox", "", "NNN"},  // names match exactly
      {"M", "FireFox", "", "NNY"},
      {"M", "Safari,FireFox", "", "YNY"},
      {"M", "Internet Explorer,Microsoft Edge,Chrome64,Opera", "", "NNN"},
      {"M", " Chrome", "", "NNN"},  // no blanks are trimmed
      {"M", "Chrome,,Safari", "", "YYN"},
      {"X", "Chrome,Safari", "", "NYN"},  // other modes choose as "S"
      {std::nullopt, "Safari", "", "YNN"},
      {"M", std::nullopt, "", "NNN"},
      {"S", "Chrome64,Chrome", "", "NNN"},  // the first entry selects nothing, the rest is ignored
  };
  for (const auto &c : cases) {
    const BrowserInfoList chosen =
        BrowserSelection::defaultSelected(c.mode, c.list, allThree(c.defaultId));
    EXPECT_EQ(selectedFlags(chosen), QString(c.expected))
        << c.mode.value_or("(none)").toStdString() << " "
        << c.list.value_or("(none)").toStdString();
  }
}

TEST(BrowserSelection, KeepsDiscoveryOrderAndOnlyInstalledBrowsers) {
  const BrowserInfoList firefoxOnly{record(ApplicationRegistry::kFirefox, false)};
  const BrowserInfoList chosen =
      BrowserSelection::defaultSelected("M", "Chrome,FireFox,Safari", firefoxOnly);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.first().value("selected"), "Y");
  EXPECT_EQ(chosen.first().value("bundleId"), ApplicationRegistry::kFirefox);
  EXPECT_TRUE(BrowserSelection::defaultSelected("M", "ALL", std::nullopt).isEmpty());
}
}  // namespace
