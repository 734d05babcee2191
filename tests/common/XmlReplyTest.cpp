/*
 * Checks how gateway replies are parsed and read: getXmlDoc turns text into a document and can
 * fill in the return code and message, and XPath lookups or a node-to-map conversion then read
 * from that document. The tests separate an absent result from an empty one, because an unparsable
 * reply leaves the outputs unset while a missing element in a good reply gives empty text. Lookups
 * take a raw pointer, so the document must outlive them.
 */
#include <gtest/gtest.h>

#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/XmlReply.h"

namespace {
CoreServices services;
const CommonUtility util(services);

TEST(XmlReply, ReadsCodeAndMessage) {
  std::optional<QString> code, msg;
  auto doc = util.getXmlDoc(QString("<Root><rtnCode>0</rtnCode></Root>"), &code, &msg);
  ASSERT_TRUE(doc);
  EXPECT_EQ(code, QString("0"));
  // The reply has no rtnMsg element, yet the output is set; an unset optional would not equal an
  // empty string.
  EXPECT_EQ(msg, QString(""));
}

TEST(XmlReply, LeavesOutputsUnsetWithoutDocument) {
  for (const std::optional<QString> &text :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("<Root>"),
        std::optional<QString>("not xml")}) {
    // Declared inside the loop so that each input starts with unset outputs.
    std::optional<QString> code, msg;
    EXPECT_FALSE(util.getXmlDoc(text, &code, &msg));
    EXPECT_FALSE(code.has_value());
    EXPECT_FALSE(msg.has_value());
  }
}

TEST(XmlReply, DeclaredEncodingIsOverriddenAndCdataMerged) {
  std::optional<QString> code, msg;
  // The text is already decoded, so the Big5 named in its declaration no longer describes it. A
  // parser that obeyed the declaration would garble the message.
  auto doc =
      util.getXmlDoc(QString("<?xml version=\"1.0\" encoding=\"Big5\"?><Root><rtnCode>1</rtnCode>"
                             "<rtnMsg><![CDATA[密碼錯誤]]></rtnMsg></Root>"),
                     &code, &msg);
  ASSERT_TRUE(doc);
  EXPECT_EQ(msg, QString("密碼錯誤"));
}

TEST(XmlReply, NodeToMapTakesLeavesLaterWins) {
  auto doc =
      util.getXmlDoc(QString("<Root>\n <a>1</a> <b/> <c><d>x</d><e>y</e></c> <a>2</a></Root>"));
  ASSERT_TRUE(doc);
  const auto map = util.xmlNodeToMap(XmlReply::firstNode(doc.get(), "//Root"));
  ASSERT_TRUE(map);
  // The second <a> replaces the first, the empty <b/> gives an empty value, and <c> is left out
  // because it has child elements. The white space between elements adds nothing.
  EXPECT_EQ(*map, (QMap<QString, QString>{{"a", "2"}, {"b", ""}}));
  EXPECT_FALSE(util.xmlNodeToMap(nullptr));
  // A node without child elements gives no map at all, rather than an empty one.
  EXPECT_FALSE(util.xmlNodeToMap(XmlReply::firstNode(doc.get(), "//Root/b")));
}

TEST(XmlReply, XPathValueOfMissingIsEmpty) {
  auto doc = util.getXmlDoc(QString("<Root><x>v</x></Root>"));
  EXPECT_EQ(util.getXPathValue(doc.get(), "//Root/y"), QString(""));
  EXPECT_EQ(util.getXPathValue(nullptr, "//Root/x"), QString(""));
  EXPECT_EQ(util.getXPathValue(doc.get(), "//Root/x"), "v");
}

TEST(XmlReply, ExternalEntitiesAreNotLoaded) {
  auto doc = util.getXmlDoc(
      QString("<?xml version=\"1.0\"?><!DOCTYPE Root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
              "<Root><rtnMsg>&x;</rtnMsg></Root>"));
  // Looks for "root:", which a typical /etc/passwd contains. The check holds whether the parser
  // leaves the entity unresolved or refuses the document, since a lookup on a null document gives
  // empty text.
  EXPECT_FALSE(util.getXPathValue(doc.get(), "//Root/rtnMsg").contains("root:"));
}
}  // namespace
