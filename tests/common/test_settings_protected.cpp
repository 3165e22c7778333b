/*
 * Tests how the store hides password-like values. Setters encode the text with a key and store it
 * behind an "X-PASS:" prefix, getters decode it, and texts that could not be given back intact are
 * refused. Other tests cover where the key comes from: a built-in default, or a key file whose
 * path an environment variable can set. An empty key file or loose permissions produce a warning.
 * Some tests decode stored values with TNVCrypto directly to show which key was used.
 */
#include "tests/common/settings_fixture.h"

#include "common/storekey.h"
#include "nvlib/nvcrypt2.h"

#include <QFileInfo>

namespace {

using ProtectedTest = SettingsFixture;

// The values run in both modes, from empty to 178 characters, and include non-ASCII text.
TEST_F(ProtectedTest, RoundTripsInBothModesAsXPassText) {
  const QString values[] = {QString(), QStringLiteral("p"), QStringLiteral("s3cr3t pass!"),
                            QStringLiteral("caf\u00e9 \u20ac"), QString(178, u'x')};
  for (bool ini : {false, true}) {
    SCOPED_TRACE(ini ? "INI" : "registry");
    if (ini) UseIni();
    for (const QString& v : values) {
      SCOPED_TRACE(v.left(20).toStdString());
      ASSERT_TRUE(Store().SetAlarmgatePass(v));
      const QString stored = Store().GetStringValue("AGPass", "");
      EXPECT_TRUE(stored.startsWith("X-PASS:"));
      // Worked example: for "p", (1 + 11 + 2) / 3 = 4 groups of four characters, so 16 characters
      // follow the 7-character prefix. The empty string also gives 13 / 3 = 4 groups.
      EXPECT_EQ(stored.size() - 7, 4 * ((v.size() + 11 + 2) / 3));  // value, zero and two fillers
      if (v.size() >= 6) {  // shorter texts may turn up in any Base64 text by chance
        EXPECT_FALSE(stored.contains(v));
      }
      EXPECT_EQ(Store().AlarmgatePass(), v);
    }
  }
}

TEST_F(ProtectedTest, PlainAndLowerCasePrefixedValues) {
  auto& st = Store();
  // A value stored without the prefix is returned exactly as typed.
  st.SetStringValue("ArchiveUserPass", "typed in clear");
  EXPECT_EQ(st.ArchiveUserPass(), QStringLiteral("typed in clear"));

  ASSERT_TRUE(st.SetArchiveUserPass("hidden"));
  const QString coded = st.GetStringValue("ArchiveUserPass", "");
  // The prefix is recognised in lower case too.
  st.SetStringValue("ArchiveUserPass", "x-pass:" + coded.mid(7));
  EXPECT_EQ(st.ArchiveUserPass(), QStringLiteral("hidden"));

  EXPECT_EQ(st.GetProtectedStringValue("Missing", "fallback"), QStringLiteral("fallback"));
}

TEST_F(ProtectedTest, RefusesValuesItCouldNotGiveBack) {
  auto& st = Store();
  ASSERT_TRUE(st.SetAlarmgatePass("kept"));
  // These are refused: 179 and 500 characters, text with a NUL, and the text with Ł and ź,
  // although "café €" was accepted above.
  const QString refused[] = {QString(179, u'y'), QString(500, u'z'), QString::fromLatin1("nul\0inside", 10),
                             QStringLiteral("\u0141\u00f3d\u017a")};
  for (const QString& v : refused) {
    SCOPED_TRACE(v.left(20).toStdString());
    EXPECT_FALSE(TRfConfiguration::ProtectedValueError(v).isEmpty());
    EXPECT_FALSE(st.SetAlarmgatePass(v));
    EXPECT_EQ(st.AlarmgatePass(), QStringLiteral("kept"));  // nothing stored, nothing cut
  }
  // 178 characters is accepted while 179 is not, so 178 is the largest length allowed.
  EXPECT_TRUE(TRfConfiguration::ProtectedValueError(QString(178, u'y')).isEmpty());
}

TEST_F(ProtectedTest, DefaultKeyHasTheDocumentedFormAndIsUsedWithoutAFile) {
  const QString key = QString::fromLatin1(kDefaultStoreKey);
  ASSERT_EQ(key.size(), 60);
  EXPECT_EQ(key.left(20), key.mid(20, 20));
  EXPECT_EQ(key.left(20), key.mid(40, 20));
  for (QChar c : key) EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));

  // Without the variable, the key file sits in the registry folder. It is absent here, so the
  // default key comes back with no warning.
  EXPECT_EQ(StoreKeyFilePath(), fEnv.RegistryDir() + "/store.key");
  QString warning;
  EXPECT_EQ(LoadStoreKey(&warning), key);
  EXPECT_TRUE(warning.isEmpty());

  // A value stored by the store decodes with the default key directly.
  ASSERT_TRUE(Store().SetAlarmgatePass("shared"));
  TNVCrypto crypto;
  crypto.SetPkey(key);
  // mid(7) drops "X-PASS:" before decoding.
  EXPECT_EQ(crypto.Decode(Store().GetStringValue("AGPass", "").mid(7)), QStringLiteral("shared"));
}

TEST_F(ProtectedTest, KeyFileChoosesTheKey) {
  const QString other = QStringLiteral("0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij");
  const QString keyFile = fEnv.Path("registry/store.key");
  // The trailing newline is dropped. A file only its owner can read and write gives no warning.
  WriteFile(keyFile, other.toLatin1() + "\n");
  QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner);
  QString warning;
  EXPECT_EQ(LoadStoreKey(&warning), other);
  EXPECT_TRUE(warning.isEmpty());

  ASSERT_TRUE(Store().SetAlarmgatePass("under other key"));
  EXPECT_EQ(Store().AlarmgatePass(), QStringLiteral("under other key"));
  TNVCrypto crypto;
  crypto.SetPkey(other);
  EXPECT_EQ(crypto.Decode(Store().GetStringValue("AGPass", "").mid(7)), QStringLiteral("under other key"));

  // Another program with the default key cannot read it back.
  QFile::remove(keyFile);
  // With the file removed, a fresh store uses the default key, which does not decode the value.
  fEnv.CloseSettings();
  EXPECT_NE(Store().AlarmgatePass(), QStringLiteral("under other key"));
}

TEST_F(ProtectedTest, KeyFileProblemsAreReported) {
  const QString path = fEnv.Path("custom.key");
  // The environment variable replaces the default key file path.
  fEnv.Set("SONDEL_STORE_KEY_FILE", path.toUtf8());
  EXPECT_EQ(StoreKeyFilePath(), path);

  QString warning;
  // A file holding only a line break counts as empty, so the default key is used with a warning.
  WriteFile(path, "\n");
  EXPECT_EQ(LoadStoreKey(&warning), QString::fromLatin1(kDefaultStoreKey));
  EXPECT_TRUE(warning.contains("empty"));

  // Surrounding spaces and the CR are trimmed and later lines are ignored. Read access for others
  // triggers a warning that suggests chmod 640.
  WriteFile(path, "  spaced-key  \r\nsecond line ignored\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  EXPECT_EQ(LoadStoreKey(&warning), QStringLiteral("spaced-key"));
  EXPECT_TRUE(warning.contains("chmod 640")) << warning.toStdString();
  // Owner and group share the key: no warning.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  EXPECT_EQ(LoadStoreKey(&warning), QStringLiteral("spaced-key"));
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

}  // namespace
