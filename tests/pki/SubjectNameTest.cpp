#include <gtest/gtest.h>

#include <QRegularExpression>
#include <random>

#include "common/CoreServices.h"
#include "pki/RSAUtility.h"

namespace {
CoreServices services;
const RSAUtility rsa(services);

TEST(SubjectName, Comparison) {
  struct Case {
    const char *first, *second;
    bool same;
  } cases[] = {
      {"CN=A, OU=B, O=C", "O=C, CN=A, OU=B", true},
      {"CN=A, OU=B, O=C", "  O = C ,CN=A ,  OU= B\t", true},
      {"CN=A, OU=B", "CN=A, OU=B, C=TW", false},
      {"CN=A", "cn=A", false},
      {"CN=Abc", "CN=abc", false},
      {"CN=A B", "CN=A  B", false},
      {"", "", false},
      {"CN=A", "", false},
      {"", "CN=A", false},
      {"   ", "   ", false},
      {"no pairs at all", "no pairs at all", false},
      {"CN=a=b", "CN=a=b", false},
      {"CN=X, OU=Y,Z", "OU=Y,Z, CN=X", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rsa.cmpSubject(c.first, c.second), c.same) << c.first << " | " << c.second;
  }
}

TEST(SubjectName, Parsing) {
  using Parts = QMap<QString, QString>;
  EXPECT_EQ(rsa.parseSubject(std::nullopt), std::nullopt);
  EXPECT_EQ(rsa.parseSubject(QString("")), std::nullopt);
  EXPECT_EQ(rsa.parseSubject(QString(" \t\u3000")), Parts());
  EXPECT_EQ(rsa.parseSubject(QString("CN=X, OU=Y, O=Z")),
            Parts({{"CN", "X"}, {"OU", "Y"}, {"O", "Z"}}));
  // The leftmost of two equal labels is stored last and wins.
  EXPECT_EQ(rsa.parseSubject(QString("OU=x, OU=y")), Parts({{"OU", "x"}}));
  // A comma not followed by label= stays in the value.
  EXPECT_EQ(rsa.parseSubject(QString("CN=X, OU=Y,Z")), Parts({{"CN", "X"}, {"OU", "Y,Z"}}));
  EXPECT_EQ(rsa.parseSubject(QString("CN=X, junk")), Parts({{"CN", "X, junk"}}));
  // Text that is not a list of pairs ends the parse without a name.
  EXPECT_EQ(rsa.parseSubject(QString("junk, CN=X")), std::nullopt);
}

// The parse as the pattern describes it, one regular-expression match per pair (quadratic on
// long texts, so it lives here as the reference only).
std::optional<QMap<QString, QString>> parseByPattern(const QString &text) {
  static const QRegularExpression pair("^(\\s*(.+)\\s*,\\s*)?([a-zA-Z]+)\\s*=\\s*([^=]+)\\s*$",
                                       QRegularExpression::DotMatchesEverythingOption);
  const auto trimmed = [](QString t) {
    const auto blank = [](QChar c) { return c == '\t' || c.category() == QChar::Separator_Space; };
    while (!t.isEmpty() && blank(t.front())) t.remove(0, 1);
    while (!t.isEmpty() && blank(t.back())) t.chop(1);
    return t;
  };
  if (text.isEmpty()) return std::nullopt;
  QMap<QString, QString> parts;
  for (QString rest = trimmed(text); !rest.isEmpty();) {
    const auto m = pair.match(rest);
    if (!m.hasMatch()) return std::nullopt;
    parts.insert(m.captured(3), m.captured(4));
    rest = trimmed(m.captured(2));
  }
  return parts;
}

// Texts made of the characters that matter to the pattern, white space of every kind included.
TEST(SubjectName, ParsesAsThePatternDoes) {
  const QStringList pieces = {"C",  "N",  "x",      "1",      "=",      ",",   " ",    "\t",
                              "\n", "\v", "\u00a0", "\u3000", "\u0085", "CN=", ", O=", " ,OU = "};
  std::mt19937 random(12);
  int names = 0;
  for (int i = 0; i < 100000; ++i) {
    QString text;
    const int length = int(random() % 10);
    for (int j = 0; j < length; ++j) text += pieces.at(int(random() % pieces.size()));
    const auto parsed = parseByPattern(text);
    ASSERT_EQ(rsa.parseSubject(text), parsed) << text.toStdString();
    names += parsed && parsed->size() > 1;
  }
  EXPECT_GT(names, 300);  // the texts do reach names of several pairs
}
}  // namespace
