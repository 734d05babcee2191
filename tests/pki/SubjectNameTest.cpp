#include <gtest/gtest.h>

#include "pki/RSAUtility.h"

namespace {
const RSAUtility rsa;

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
}  // namespace
