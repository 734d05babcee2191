// Exec lines of desktop entries: quoting undone, field codes expanded, invalid lines refused.
#include <gtest/gtest.h>

#include "platform/ExecLine.h"
#include "platform/KeyFile.h"

namespace {
// These three values are what %i, %c and %k expand to; %i also puts "--icon" in front as an
// argument of its own.
const ExecLine::Context kContext{"web-browser", "Web Browser", "/apps/web.desktop"};
const QString kUrl = "file:////home/u/.zelp/ZELPDepCert.1.html";

struct Case {
  const char *exec;  // as it stands in the file
  QStringList urls;
  QList<QStringList> expected;  // empty: not valid
};

TEST(ExecLine, ExpandsPerDesktopEntryRules) {
  const QList<Case> cases{
      {"web %U", {kUrl}, {{"web", kUrl}}},
      {"web %u", {kUrl}, {{"web", kUrl}}},
      {"web %u", {"a:1", "b:2"}, {{"web", "a:1"}, {"web", "b:2"}}},  // one process per address
      {"web %U", {"a:1", "b:2"}, {{"web", "a:1", "b:2"}}},
      {"web %f", {kUrl}, {{"web", "//home/u/.zelp/ZELPDepCert.1.html"}}},
      {"web %F", {"https://x/", kUrl}, {{"web", "//home/u/.zelp/ZELPDepCert.1.html"}}},
      {"web --new-window", {kUrl}, {{"web", "--new-window", kUrl}}},  // no code: appended
      {"web %U", {}, {{"web"}}},
      {"web --url=%u", {}, {{"web", "--url="}}},
      {"web %i %c %k", {}, {{"web", "--icon", "web-browser", "Web Browser", "/apps/web.desktop"}}},
      {"web 100%% %d%D%n%N%v%m %U", {kUrl}, {{"web", "100%", kUrl}}},
      {"\"/opt/my web/bin\" \"a b\" \"q\\\\\"\" %U",
       {kUrl},
       {{"/opt/my web/bin", "a b", "q\"", kUrl}}},
      {"web \"\\\\$HOME \\\\`x\\\\`\" %U", {kUrl}, {{"web", "$HOME `x`", kUrl}}},
      {"web \"a\\\\\\\\b\" %U", {kUrl}, {{"web", "a\\b", kUrl}}},  // four backslashes: one
      {"web \"\" %U", {kUrl}, {{"web", "", kUrl}}},
      {"web   -a\t%U", {kUrl}, {{"web", "-a", kUrl}}},
      {"web %U",
       {"https://x/?a=%41&b"},
       {{"web", "https://x/?a=%41&b"}}},  // values not re-expanded
      {"web \"unclosed %U", {kUrl}, {}},
      {"web %x", {kUrl}, {}},
      {"web --files=%F", {kUrl}, {}},
      {"web 50%", {kUrl}, {}},
      {"A=1 web %U", {kUrl}, {}},
      {"", {kUrl}, {}},
  };
  for (const Case &c : cases) {
    // Two layers of escaping are undone in order, the key file's here and the Exec quoting in
    // expand. The row with a\\b starts with eight backslashes in the C++ literal: four in the
    // file, two after unescape, one in the argument.
    const QString exec = KeyFile::unescape(QString::fromUtf8(c.exec));
    const auto runs = ExecLine::expand(exec, c.urls, kContext);
    if (c.expected.isEmpty()) {
      EXPECT_FALSE(runs) << c.exec;
    } else {
      // The next line dereferences the result, so a missing one must end the test; the remaining
      // cases are then not run.
      ASSERT_TRUE(runs) << c.exec;
      EXPECT_EQ(*runs, c.expected) << c.exec;
    }
  }
}

TEST(KeyFile, GroupsEscapesAndDuplicates) {
  const KeyFile file = KeyFile::parse(
      "# comment\n[Desktop Entry]\r\nName = A\\sB\\n\\t\\\\\nName=second\nExec=x \\\"q\\\"\n"
      "[Other]\nName=other\n[Desktop Entry]\nIcon=ignored\n");
  // The first Name wins over the later duplicate, and the carriage return after the group header
  // does no harm.
  EXPECT_EQ(file.string("Desktop Entry", "Name"), QString("A B\n\t\\"));
  EXPECT_EQ(file.string("Desktop Entry", "Exec"), QString("x \\\"q\\\""));  // left for Exec quoting
  EXPECT_EQ(file.string("Other", "Name"), QString("other"));
  // A repeated group is ignored as a whole: even a key that the first one lacks is not merged in.
  EXPECT_FALSE(file.string("Desktop Entry", "Icon"));
  EXPECT_FALSE(file.string("Missing", "Name"));
}
}  // namespace
