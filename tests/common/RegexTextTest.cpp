/*
 * Pins down the text helpers of CommonUtility: splitting a path, matching and replacing by regular
 * expression, and formatting the current time. Matching and replacing follow different rules,
 * which the tests keep apart: a match must cover the whole text and its dot stops at a line break,
 * while a replacement works on parts and its dot crosses line breaks.
 */
#include <gtest/gtest.h>

#include "common/CommonUtility.h"
#include "common/CoreServices.h"

namespace {
CoreServices services;
const CommonUtility util(services);

TEST(RegexText, PathSplitTable) {
  // A path without a slash, or with nothing after its last slash, comes back unchanged from both
  // functions. For "/cert.pfx" the folder is empty, not "/".
  struct Case {
    const char *path, *folder, *file;
  } cases[] = {
      {"/Users/a/cert.pfx", "/Users/a", "cert.pfx"},
      {"cert.pfx", "cert.pfx", "cert.pfx"},
      {"/cert.pfx", "", "cert.pfx"},
      {"dir/", "dir/", "dir/"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(util.getFolderNameFromFullPath(c.path), QString(c.folder)) << c.path;
    EXPECT_EQ(util.getFileNameFromFullPath(c.path), QString(c.file)) << c.path;
  }
}

TEST(RegexText, MatchNeedsTheWholeText) {
  EXPECT_FALSE(util.regexMatch("abc1", "[a-z]+"));
  EXPECT_TRUE(util.regexMatch("abc1", "[a-z]+\\d"));
  EXPECT_FALSE(util.regexMatch("ab\nc", "a.*c"));  // no dot-all when matching
}

TEST(RegexText, ReplaceUsesDollarGroupsAndDotAll) {
  // The first group takes AB12345678 and the optional second one takes -01, so the whole text is
  // replaced by the first group.
  EXPECT_EQ(util.regexReplace(QString("AB12345678-01"), "^([a-zA-Z0-9]+)([^a-zA-Z0-9].*)?$", "$1"),
            "AB12345678");
  EXPECT_EQ(util.regexReplace(QString("a\nb"), "a.b", "x"), "x");
  // The replacement text is \$1$1: the escaped dollar gives a literal "$1", then the group gives
  // "p", and the untouched "rice" follows.
  EXPECT_EQ(util.regexReplace(QString("price"), "(p)", "\\$1$1"), "$1price");
}

TEST(RegexText, ReplaceGivesEmptyTextOnBadPatternOrMissingText) {
  EXPECT_EQ(util.regexReplace(QString("abc"), "([a-", "x"), QString(""));
  // Qt treats a null and an empty string as equal, so the line above cannot tell them apart.
  EXPECT_FALSE(util.regexReplace(QString("abc"), "([a-", "x").isNull());
  EXPECT_EQ(util.regexReplace(std::nullopt, "a", "b"), QString(""));
}

TEST(RegexText, ArmourRemovalKeepsFinalLineBreak) {
  const QString pem =
      "-----BEGIN CERTIFICATE REQUEST-----\nAAAA\nBBBB\n-----END CERTIFICATE REQUEST-----\n";
  // The first alternative removes the opening line with its line break, the second the closing
  // line with the break before it. Since $ also matches just before a final line break, that last
  // one is kept.
  EXPECT_EQ(util.regexReplace(pem, "^-+[^-]+-+\\n|\\n-+[^-]+-+$", ""), "AAAA\nBBBB\n");
}

TEST(RegexText, CurrentTimeHasSeventeenDigits) {
  // The count is 4+2+2+2+2+2+3. SSS has to come out as three digits, although Qt's own format
  // writes milliseconds as zzz.
  EXPECT_TRUE(util.regexMatch(util.getCurrentTimeStr("yyyyMMddHHmmssSSS"), "[0-9]{17}"));
}
}  // namespace
