// Character data of XML-RPC values: escaping on the way out, entity and
// CDATA decoding on the way in.
#include "nvlib/xmlrpc/xmltext.h"

#include <gtest/gtest.h>

TEST(XmlText, EscapesWhatMarkupWouldTakeAndDecodesItBack) {
  struct TCase {
    QString Text, Escaped;
  };
  const TCase cases[] = {
      {"plain ACME-1", "plain ACME-1"},
      {"A&B", "A&amp;B"},
      {"A<B>C", "A&lt;B&gt;C"},
      {"say \"hi\" 'there'", "say &quot;hi&quot; &apos;there&apos;"},
      {"&amp; already", "&amp;amp; already"},
      {QString::fromUtf8("K\u00fchlraum"), QString::fromUtf8("K\u00fchlraum")},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(XmlEscapeText(c.Text), c.Escaped) << c.Text.toStdString();
    EXPECT_EQ(XmlDecodeText(c.Escaped), c.Text) << c.Escaped.toStdString();
  }
}

TEST(XmlText, DecodesNumericReferencesAndCdataAndKeepsWhatIsNoReference) {
  struct TCase {
    QString In, Out;
  };
  const TCase cases[] = {
      {"A&#38;B &#x3C;x&#x3e;", "A&B <x>"},
      {"&#252;", QString::fromUtf8("\u00fc")},
      {"<![CDATA[A&B <raw>]]>", "A&B <raw>"},
      {"x<![CDATA[]]>y", "xy"},
      {"a &amp; <![CDATA[&amp;]]>", "a & &amp;"},
      {"AT&T", "AT&T"},                   // no ";": not a reference
      {"&unknown;", "&unknown;"},         // not one of the five
      {"&#0; &#xZZ;", "&#0; &#xZZ;"},     // no character
      {"<![CDATA[open", "<![CDATA[open"}  // unterminated: as written
  };
  for (const TCase& c : cases) EXPECT_EQ(XmlDecodeText(c.In), c.Out) << c.In.toStdString();
}
