// The report's paper, document information and searchable text, as pdfinfo
// and pdftotext (poppler) read them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/daynumber.h"
#include "tests/desktop/reports/reportstestsupport.h"

namespace {

// Answers an empty string when the tool is not installed; the exit code is not checked, so a
// failing run shows only as missing text.
QString Poppler(const char* tool, const QStringList& args) {
  const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (path.isEmpty()) return QString();
  QProcess p;
  p.start(path, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips before writing any data when either poppler tool is missing.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
      GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    // Three scans of Cold Room on 28 February for R1, written before each test.
    ASSERT_TRUE(
        WriteFixture(fHome.Path("data") + "/2008-02/2008-feb-28_R1.drc", EncodeDateTime(2008, 2, 28, 12, 0, 0, 0), 3, 1,
                     [](int, TRFScan& s) { s.Channels = {Channel(1, "Cold Room", 2001, kPortTempHum, 20, 40)}; }));
  }

  // Runs the report with the given locale variables (all others unset) and
  // answers pdfinfo's text.
  QString Run(const QStringList& extra, const QList<QPair<QString, QString>>& locale, const QString& pdf) {
    TToolRun run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops the host's locale variables so only the case's own values can pick the paper.
    for (const char* v : {"LC_ALL", "LC_PAPER", "LANG"}) env.remove(QString::fromLatin1(v));
    for (const auto& v : locale) env.insert(v.first, v.second);
    // The offscreen platform lets the report run with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.environment = env;
    const auto r = RunTool("sondel-report",
                           QStringList{"monthly", "--year", "2008", "--month", "2", "--receiver", "R1", "--data-path",
                                       fHome.Path("data"), "--pdf", pdf} +
                               extra,
                           run);
    // EXPECT, so pdfinfo still runs; a failed report then shows as a missing page size in the
    // output.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return Poppler("pdfinfo", {pdf});
  }

  TIsolatedEnvironment fHome;
};

}  // namespace

// Order checked by the cases: --paper first, then the ReportPaper setting, then LC_ALL over
// LC_PAPER over LANG; a C locale gives A4.
TEST_F(ReportPaper, OptionThenSettingThenLocaleChooseThePaper) {
  struct TCase {
    const char* name;
    QStringList extra;
    QList<QPair<QString, QString>> locale;
    QString setting;
    const char* paper;
  };
  const TCase cases[] = {
      {"--paper A4 over a Letter locale", {"--paper", "A4"}, {{"LANG", "en_US.UTF-8"}}, {}, "(A4)"},
      {"--paper Letter over an A4 locale", {"--paper", "letter"}, {{"LC_PAPER", "de_DE.UTF-8"}}, {}, "(letter)"},
      {"LC_PAPER de_DE", {}, {{"LC_PAPER", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {}, "(A4)"},
      {"LC_PAPER en_US", {}, {{"LC_PAPER", "en_US.UTF-8"}}, {}, "(letter)"},
      {"LC_ALL over LC_PAPER", {}, {{"LC_ALL", "fr_CA.UTF-8"}, {"LC_PAPER", "fr_FR.UTF-8"}}, {}, "(letter)"},
      {"C locale", {}, {{"LANG", "C.UTF-8"}}, {}, "(A4)"},
      {"setting ReportPaper over the locale", {}, {{"LC_PAPER", "en_US.UTF-8"}}, "A4", "(A4)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every case, empty for all but the last, because gSondelSettings is shared across the
    // loop and a value left by one case would change the next.
    gSondelSettings->SetReportPaper(c.setting);
    // One file per case, e.g. "C locale" gives "C_locale.pdf".
    const QString pdf = fHome.Path(QString::fromLatin1(c.name).replace(' ', '_') + ".pdf");
    const QString info = Run(c.extra, c.locale, pdf);
    // The rest of the "Page size:" line, e.g. "612 x 792 pts (letter)".
    const QString size = info.section("Page size:", 1).section('\n', 0, 0);
    EXPECT_TRUE(size.contains(QString::fromLatin1(c.paper))) << info.toStdString();
  }
}

TEST_F(ReportPaper, DocumentInformationAndTextAsWritten) {
  // A non-ASCII author checks that the document information keeps UTF-8 text.
  gSondelSettings->SetAlarmgateBeaconName(QString::fromUtf8("K\u00fchlhaus Nord"));
  const QString pdf = fHome.Path("report.pdf");
  // R2 is added to R1 and has no data, yet the subject names both receivers.
  const QString info = Run({"--receiver", "R2"}, {{"LANG", "de_DE.UTF-8"}}, pdf);
  auto field = [&](const char* name) {
    // Trimmed text after "Name:" up to the end of that line, or empty when the field is absent.
    return info.section(QString::fromLatin1(name) + ":", 1).section('\n', 0, 0).trimmed();
  };
  EXPECT_EQ(field("Title"), "Monthly Stats February 2008");
  EXPECT_EQ(field("Author"), QString::fromUtf8("K\u00fchlhaus Nord"));
  EXPECT_EQ(field("Subject"), "February 2008, receiver(s) R1, R2");
  EXPECT_EQ(field("Creator"), "sondel-report 1.0.0");
  EXPECT_FALSE(field("CreationDate").isEmpty());

  // No ligatures: every word reads back as written.
  const QString text = Poppler("pdftotext", {pdf, "-"});
  EXPECT_TRUE(text.contains("Data files")) << text.toStdString();
  EXPECT_TRUE(text.contains("Problems found:")) << text.toStdString();
  // "Data files" holds "fi", which must come back as two letters, not U+FB01.
  EXPECT_FALSE(text.contains(QChar(0xFB01))) << "an fi ligature";
}

TEST_F(ReportPaper, PdfAKeepsItsFontsAndItsStructure) {
  const QString pdf = fHome.Path("record.pdf");
  const QString info = Run({"--pdfa", "--paper", "A4"}, {}, pdf);
  // A PDF/A file must carry an XMP metadata stream.
  EXPECT_TRUE(info.contains(QRegularExpression("Metadata Stream:\\s+yes"))) << info.toStdString();
  // The first two lines of pdffonts output are the header and its rule.
  const QStringList fonts = Poppler("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(fonts.isEmpty());
  for (const QString& font : fonts)
    EXPECT_EQ(font.simplified().section(' ', -5, -5), "yes") << "embedded: " << font.toStdString();
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  // Skipped only after the font checks, which have already run.
  if (qpdf.isEmpty()) GTEST_SKIP() << "qpdf is not installed";
  QProcess check;
  check.start(qpdf, {"--check", pdf});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}
