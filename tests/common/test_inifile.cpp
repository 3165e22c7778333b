/*
 * Tests TIniFile against a real file in a fresh temporary folder, using the path the fixture
 * builds. Each test first fills the file with raw bytes through Write and then checks typed reads
 * and their defaults, or it calls the writers and compares the exact bytes that Read returns.
 * Together the tests pin down several behaviours: section and key names match in any letter case,
 * a repeated section is read from its first copy, and line endings and encoding are kept.
 * Multi-line values are stored on one line, and a missing file or folder is handled. Two instances
 * writing one file from separate threads are also covered.
 */
#include "common/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Members are initialised in declaration order, so fDir must stay first: fPath needs the folder
// and fIni needs the path.
class IniFixture : public ::testing::Test {
 protected:
  // Replaces the whole file, so a test can change the content under the same fIni between steps. A
  // failed open ends the test through ASSERT_TRUE.
  void Write(const QByteArray& bytes) {
    QFile f(fPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Gives an empty array when the file cannot be opened, so tests compare bytes without a separate
  // existence check.
  QByteArray Read() const {
    QFile f(fPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir fDir;
  QString fPath = fDir.filePath("sondel.ini");
  // Built before any Write. MissingFileGivesDefaults shows that an instance which only reads never
  // creates the file.
  TIniFile fIni{fPath};
};

TEST_F(IniFixture, ReadsLikeTheOriginalPlatform) {
  Write(
      "; comment\r\n"
      "Orphan=before any section\r\n"
      "[Desktop]\r\n"
      "ServiceIP = 10.0.0.5 \r\n"
      "LogsPath=c:\\temp\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "AlarmAddresses=a@x.org,b@y.org\r\n"
      "Empty=\r\n"
      "; Commented=1\r\n"
      "[tx7]\r\n"
      "LowTemp=-2,5\r\n"
      "[DESKTOP]\r\n"
      "ServiceIP=second section loses\r\n");
  // Rules in this table: values are trimmed unless they are quoted, and an empty value is returned
  // as empty, not as the default. Keys before any section and lines starting with ";" are not
  // seen. Of "[Desktop]" and "[DESKTOP]", the first one answers.
  const struct {
    const char *section, *name, *expected;
  } cases[] = {
      {"Desktop", "ServiceIP", "10.0.0.5"},
      {"desktop", "serviceip", "10.0.0.5"},
      {"Desktop", "LogsPath", "c:\\temp"},  // backslashes are plain characters
      {"Desktop", "Quoted", "  spaced  "},
      {"Desktop", "AlarmAddresses", "a@x.org,b@y.org"},
      {"Desktop", "Empty", ""},
      {"Desktop", "Commented", "<def>"},
      {"Desktop", "Orphan", "<def>"},
      {"Tx7", "LowTemp", "-2,5"},
      {"Nowhere", "ServiceIP", "<def>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.name);
    EXPECT_EQ(fIni.ReadString(c.section, c.name, "<def>"), QString::fromLatin1(c.expected));
  }
  // The comma in "-2,5" is taken as the decimal separator, giving -2.5.
  EXPECT_DOUBLE_EQ(fIni.ReadFloat("Tx7", "LowTemp", 9), -2.5);
}

TEST_F(IniFixture, TypedReadsFallBackToTheDefault) {
  Write(
      "[S]\nDec=42\nNeg=-7\nHex=$1F\nCHex=0x10\nAllBits=$FFFFFFFF\nBad=12abc\nHuge=99999999999\n"
      "Dot=3.25\nComma=3,25\nWord=yes\nZero=0\nTwo=2\n");
  // Accepted forms are decimal, a leading $ or 0x for hex (31 and 16), and "$FFFFFFFF" read as all
  // 32 bits set, which is -1. Trailing letters, a value beyond the int range and a word all fall
  // back to 5.
  const struct {
    const char* name;
    int expected;
  } ints[] = {{"Dec", 42}, {"Neg", -7}, {"Hex", 31}, {"CHex", 16},  {"AllBits", -1},
              {"Bad", 5},  {"Huge", 5}, {"Word", 5}, {"Missing", 5}};
  for (const auto& c : ints) EXPECT_EQ(fIni.ReadInteger("S", c.name, 5), c.expected) << c.name;
  EXPECT_DOUBLE_EQ(fIni.ReadFloat("S", "Dot", 0), 3.25);
  EXPECT_DOUBLE_EQ(fIni.ReadFloat("S", "Comma", 0), 3.25);
  EXPECT_DOUBLE_EQ(fIni.ReadFloat("S", "Word", 1.5), 1.5);
  // 0 reads as false and 2 as true, so any non-zero number is true.
  EXPECT_FALSE(fIni.ReadBool("S", "Zero", true));
  EXPECT_TRUE(fIni.ReadBool("S", "Two", false));
  EXPECT_TRUE(fIni.ReadBool("S", "Word", true));  // not a number: the default
  EXPECT_FALSE(fIni.ReadBool("S", "Word", false));
}

TEST_F(IniFixture, WritesKeepEverythingElse) {
  // The file mixes a comment, blank lines and a lower-case key, and all of them must survive the
  // writes.
  Write("; settings\r\n[System]\r\nSettingsMode=2\r\n\r\n[Desktop]\r\nserviceip=old\r\nOther=1\r\n\r\n");
  // The key "serviceip" is matched in any case and keeps its stored spelling. "Added" goes after
  // the last entry of its section, before the blank line. The new section goes at the end with the
  // file's CRLF ends, floats use a point, and true is written as 1.
  ASSERT_TRUE(fIni.WriteString("DESKTOP", "ServiceIP", "new"));
  ASSERT_TRUE(fIni.WriteString("Desktop", "Added", "x"));
  ASSERT_TRUE(fIni.WriteInteger("Tx12", "Interval", 30));
  ASSERT_TRUE(fIni.WriteFloat("Tx12", "LowTemp", -2.5));
  ASSERT_TRUE(fIni.WriteBool("Tx12", "Flag", true));
  EXPECT_EQ(Read(), QByteArray("; settings\r\n[System]\r\nSettingsMode=2\r\n\r\n"
                               "[Desktop]\r\nserviceip=new\r\nOther=1\r\nAdded=x\r\n\r\n"
                               "[Tx12]\r\nInterval=30\r\nLowTemp=-2.5\r\nFlag=1\r\n"));
}

TEST_F(IniFixture, CreatesTheFileAndKeepsLineEndingsAndEncoding) {
  // With no file, the first write creates one with CRLF ends and one byte per character, not
  // UTF-8. Reading it back still gives the same text.
  ASSERT_TRUE(fIni.WriteString("Desktop", "Name", QStringLiteral("caf\u00e9 \u20ac")));
  EXPECT_EQ(Read(), QByteArray("[Desktop]\r\nName=caf\xe9 \x80\r\n"));
  EXPECT_EQ(fIni.ReadString("Desktop", "Name", ""), QStringLiteral("caf\u00e9 \u20ac"));

  // The file now uses LF only, and the added line follows that style.
  Write("[A]\nx=1\n");  // a file with Unix line ends stays that way
  ASSERT_TRUE(fIni.WriteString("A", "y", "2"));
  EXPECT_EQ(Read(), QByteArray("[A]\nx=1\ny=2\n"));

  // A byte-order mark makes reads decode UTF-8 and writes keep the mark, so the new letter is
  // written as two UTF-8 bytes.
  Write("\xEF\xBB\xBF[A]\nname=\xC3\xA9t\xC3\xA9\n");  // UTF-8 with a byte-order mark stays UTF-8
  EXPECT_EQ(fIni.ReadString("A", "name", ""), QStringLiteral("\u00e9t\u00e9"));
  ASSERT_TRUE(fIni.WriteString("A", "other", QStringLiteral("\u0141")));
  EXPECT_EQ(Read(), QByteArray("\xEF\xBB\xBF[A]\nname=\xC3\xA9t\xC3\xA9\nother=\xC5\x81\n"));
}

// A line break in a value must neither split the file nor lose the lines.
TEST_F(IniFixture, MultiLineValuesRoundTripOnOneLine) {
  // The values include CRLF pairs, a lone LF, and text holding a prefix-like marker and percent
  // signs. Whatever escaping WriteString applies must give each one back unchanged.
  const QString values[] = {
      QStringLiteral("10.0.0.1\r\nhost-b\r\n"),
      QStringLiteral("a\nb%0D"),
      QStringLiteral("X-LINES:looks encoded"),
      QStringLiteral("100%"),
  };
  for (const QString& v : values) {
    ASSERT_TRUE(fIni.WriteString("Desktop", "History", v));
    EXPECT_EQ(fIni.ReadString("Desktop", "History", "<def>"), v);
    // A line of the value must never turn into a key of its own.
    EXPECT_FALSE(fIni.ValueExists("Desktop", "host-b"));
  }
  // Four writes of one key leave only two lines, so each write replaced the value line in place.
  EXPECT_EQ(Read().count('\n'), 2);  // "[Desktop]" and the one value line
}

TEST_F(IniFixture, MissingFileGivesDefaults) {
  EXPECT_EQ(fIni.ReadString("Desktop", "ServiceIP", "d"), QStringLiteral("d"));
  EXPECT_EQ(fIni.ReadInteger("System", "SettingsMode", 1), 1);
  EXPECT_FALSE(QFile::exists(fPath));  // reading never creates it
}

TEST_F(IniFixture, UnwritableFolderReportsFailure) {
  // The folder chain does not exist, and WriteString reports false instead of succeeding.
  TIniFile ini(fDir.filePath("no/such/folder/sondel.ini"));
  EXPECT_FALSE(ini.WriteString("A", "b", "c"));
}

TEST_F(IniFixture, ConcurrentWritersLoseNothing) {
  // Each thread opens its own TIniFile on the same path and writes 25 keys into its own section.
  // The return values are ignored, and the reads below catch any lost key as -1.
  auto writer = [this](const QString& section) {
    TIniFile ini(fPath);
    for (int i = 0; i < 25; ++i) ini.WriteInteger(section, QStringLiteral("K%1").arg(i), i);
  };
  std::thread a(writer, QStringLiteral("A")), b(writer, QStringLiteral("B"));
  a.join();
  b.join();
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(fIni.ReadInteger("A", QStringLiteral("K%1").arg(i), -1), i);
    EXPECT_EQ(fIni.ReadInteger("B", QStringLiteral("K%1").arg(i), -1), i);
  }
}

}  // namespace
