// The certInfo scripts and their place in the page template.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "deployment/core/DeploymentPage.h"

namespace {
// The keys are the record's own names, not always those of the script: certHash comes out as
// "certfinger". A QMap also iterates in key order, certHash first, while the script has a fixed
// order beginning with cn.
const QMap<QString, QString> kRecord{
    {"cn", "A123456789-00"},
    {"serial", "1F2E"},
    {"issuer", "C=TW, O=VARO Development, CN=Issuing CA"},
    {"subject", "C=TW, O=VARO Development, OU=Personal, CN=A123456789-00"},
    {"notBefore", "20240101120000"},
    {"notAfter", "20250101120000"},
    {"certHash", "ABCDEF"}};

TEST(DeploymentPage, ScriptsForOrdinaryValuesAreExactText) {
  EXPECT_EQ(DeploymentPage::deployScript(kRecord, "UDEy", "Q0VSVA=="),
            "var certInfo={\n"
            "\"opType\":\"deploy\",\n"
            "\"cn\":\"A123456789-00\",\n"
            "\"serial\":\"1F2E\",\n"
            "\"issuer\":\"C=TW, O=VARO Development, CN=Issuing CA\",\n"
            "\"subject\":\"C=TW, O=VARO Development, OU=Personal, CN=A123456789-00\",\n"
            "\"notBefore\":\"20240101120000\",\n"
            "\"notAfter\":\"20250101120000\",\n"
            "\"certfinger\":\"ABCDEF\",\n"
            "\"b64P12Cert\":\"UDEy\",\n"
            "\"certb64\":\"Q0VSVA==\",\n"
            "};");
  // Only cn and issuer are needed here, the last member has no trailing comma, and the Chinese
  // text passes through unescaped.
  EXPECT_EQ(DeploymentPage::removeScript({{"cn", "A123456789-00"}, {"issuer", "CN=憑證簽發中心"}}),
            "var certInfo={\n\"opType\":\"remove\",\n\"cn\":\"A123456789-00\",\n"
            "\"issuer\":\"CN=憑證簽發中心\"\n};");
}

// The object literal as JSON: only the trailing comma before "}" is not JSON.
QJsonObject parsed(const QString &script) {
  QString body = script.mid(QString("var certInfo=").size());
  body.chop(1);  // ";"
  // The pattern holds a raw line break, which a correctly escaped value cannot contain, so only
  // the end of the object can match. A remove script has nothing to replace.
  body.replace(",\n}", "\n}");
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  // ASSERT_* needs a void function, so this only records the failure; the caller then gets an
  // empty object and its own checks fail too.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << body.toStdString();
  return doc.object();
}

TEST(DeploymentPage, HostileValuesStayInsideTheirStrings) {
  const QStringList hostile{
      "x\"};alert(1);//", "a\\\"b",         "</script><script>alert(1)</script>",
      "</SCRIPT>",        "<!--<script>",   "line\nbreak\r\t\x01",
      "\u2028\u2029",     "$1 \\1 $& ${x}", "中文 CN=名字"};
  const QString pageTemplate = "<html><script>\n#importCertInfo#\n</script><p>after</p></html>";
  for (const QString &value : hostile) {
    QMap<QString, QString> record = kRecord;
    record.insert("cn", value);
    record.insert("issuer", value);
    const QString script = DeploymentPage::deployScript(record, "UDEy", "Q0VSVA==");
    const QJsonObject object = parsed(script);
    // Parsing must give back the exact value, so escaping may change the spelling in the script
    // but never lose or alter a character.
    EXPECT_EQ(object.value("cn").toString(), value);
    EXPECT_EQ(object.value("issuer").toString(), value);
    EXPECT_EQ(object.value("certb64").toString(), "Q0VSVA==");
    EXPECT_EQ(parsed(DeploymentPage::removeScript(record)).value("issuer").toString(), value);

    const QString page = DeploymentPage::fill(pageTemplate, script).value_or("");
    // HTML ends a script element at the first closing tag, even inside a JavaScript string and in
    // any letter case. The one allowed tag is the template's; the third value, unescaped in both
    // cn and issuer, would make five.
    EXPECT_EQ(page.count("</script>", Qt::CaseInsensitive), 1) << value.toStdString();
    EXPECT_EQ(page.count("<!--"), 0);
    EXPECT_TRUE(page.endsWith("};\n</script><p>after</p></html>"));
  }
}

TEST(DeploymentPage, MarkerIsReplacedLiterally) {
  // Replacing through a regular expression would read \1 as a group reference and lose it.
  const QString script = "var certInfo={\n\"cn\":\"$1 \\\\ $0 \\1\",\n};";
  EXPECT_EQ(DeploymentPage::fill("a#importCertInfo#b#importCertInfo#", script),
            "a" + script + "b" + script);
  EXPECT_EQ(DeploymentPage::fill("<p>no marker, $1 \\ stays</p>", script),
            "<p>no marker, $1 \\ stays</p>");
  // The marker is case-sensitive, and a page without it is returned unchanged, not refused.
  EXPECT_EQ(DeploymentPage::fill("#importcertinfo#", script), "#importcertinfo#");
}

// Thousands of markers must not multiply the page into hundreds of megabytes.
TEST(DeploymentPage, PageOverTheBoundIsNotBuilt) {
  const QString script = "var certInfo={\"b64P12Cert\":\"" + QString(4000, u'A') + "\"};";
  QString manyMarkers;
  for (int i = 0; i < 10000; ++i) manyMarkers += "<p>#importCertInfo#</p>";
  // The script has 4031 characters, so 10000 copies with their 7-character paragraph tags would
  // need 40,380,000.
  EXPECT_EQ(DeploymentPage::fill(manyMarkers, script), std::nullopt);
  // Division rounds down and one more copy is taken off, so the page stays at least one script
  // length below the bound.
  const qsizetype fitting = DeploymentPage::kMaxPageChars / script.size() - 1;
  QString justBelow;
  for (qsizetype i = 0; i < fitting; ++i) justBelow += "#importCertInfo#";
  const auto page = DeploymentPage::fill(justBelow, script);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), fitting * script.size());
}

TEST(DeploymentPage, PagePasswordFormat) {
  EXPECT_EQ(DeploymentPage::pagePassword("#certUserId#", "A123456789"), "A123456789");
  EXPECT_EQ(DeploymentPage::pagePassword("p-#certUserId#-x#certUserId#!", "A1"), "p-A1-xA1!");
  EXPECT_EQ(DeploymentPage::pagePassword("fixed", "A1"), "fixed");
  // No format gives an empty password, whereas a format without the placeholder is used as it
  // stands.
  EXPECT_EQ(DeploymentPage::pagePassword(std::nullopt, "A1"), "");
}
}  // namespace
