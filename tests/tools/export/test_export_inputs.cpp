// sondel-export on damaged and missing inputs, and its outputs read back with
// Python's csv and zipfile modules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/datafixtures.h"
#include "tests/desktop/reports/exportfixture.h"
#include "platform/daynumber.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/desktop/reports/reportstestsupport.h"

namespace {

// Runs a Python script on a file and answers what it printed as JSON.
QJsonDocument Python(const char* script, const QString& file, const QStringList& more = {}) {
  // The script runs with -c; file becomes sys.argv[1] and more follows it.
  QProcess p;
  p.start("python3", QStringList{"-c", QString::fromUtf8(script), file} + more);
  // A timeout after 60 s or a nonzero exit is a test failure and returns an empty document, so
  // array() or object() on it is empty too.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  // Output that is not JSON also gives a null document.
  return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// Prints every CSV row as a list of strings; utf-8-sig drops a leading byte-order mark, so the
// first header cell reads Time.
constexpr char kCsvRows[] = R"py(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    rows = list(csv.reader(f))
print(json.dumps(rows))
)py";

// Two CSV files read as numbers, the first with "," and ".", the second
// with ";" and a decimal comma: by pandas when it is there, else by the csv
// module. Prints whether every cell agrees.
constexpr char kCsvSameNumbers[] = R"py(
import csv, json, sys
def with_csv(path, sep, dec):
    with open(path, newline='', encoding='utf-8-sig') as f:
        rows = list(csv.reader(f, delimiter=sep))
    return rows[0], [[r[0]] + [float(c.replace(dec, '.')) if c else None for c in r[1:]] for r in rows[1:]]
try:
    import pandas as pd
    a = pd.read_csv(sys.argv[1], sep=',', decimal='.', encoding='utf-8-sig')
    b = pd.read_csv(sys.argv[2], sep=';', decimal=',', encoding='utf-8-sig')
    print(json.dumps({'reader': 'pandas', 'equal': bool(a.equals(b)), 'rows': len(b),
                      'numbers': int(b.select_dtypes('number').count().sum())}))
except ImportError:
    ha, ra = with_csv(sys.argv[1], ',', '.')
    hb, rb = with_csv(sys.argv[2], ';', ',')
    print(json.dumps({'reader': 'csv', 'equal': ha == hb and ra == rb, 'rows': len(rb),
                      'numbers': sum(1 for r in rb for c in r[1:] if c is not None)}))
)py";

// Column A of a sheet: each time cell's value and its number format code.
constexpr char kXlsxTimes[] = R"py(
import json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
styles = z.read('xl/styles.xml').decode()
fmts = dict(re.findall(r'<numFmt numFmtId="(\d+)" formatCode="([^"]*)"', styles))
xfs = re.findall(r'<xf [^>]*numFmtId="(\d+)"', styles.split('<cellXfs')[1])
sheet = z.read('xl/worksheets/sheet1.xml').decode()
out = []
for ref, attrs, v in re.findall(r'<c r="(A\d+)"([^>]*)>(?:<v>([^<]*)</v>)?', sheet):
    s = re.search(r's="(\d+)"', attrs)
    out.append([ref, v, fmts.get(xfs[int(s.group(1))], '') if s else ''])
print(json.dumps(out))
)py";

// An unopenable file gives an empty array, which then fails the size check.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Creates missing parent folders; true only when every byte is written, so empty content still
// counts as success.
bool Put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

TEST(SondelExportInputs, DamagedAndMissingFilesAreNamed) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  // Returns the path of a readable data file the cases below damage copies of.
  const QString good = WriteExportFixture(home.Path("data"));
  const QByteArray bytes = Bytes(good);
  // Over 600 bytes so both offsets land inside the data: with 1000 bytes, byte 960 is flipped and
  // the cut copy keeps 900.
  ASSERT_GT(bytes.size(), 600);
  QByteArray flipped = bytes;
  // XOR with 0x55 always changes the byte, since 0x55 is nonzero.
  flipped[bytes.size() - 40] = char(flipped[bytes.size() - 40] ^ 0x55);  // inside the last scan
  struct Case {
    const char* name;
    QByteArray content;  // empty with missing: no file at all
    bool missing;
    const char* says;
  };
  // Each case pairs one kind of bad input with a phrase stderr must contain.
  const Case cases[] = {
      {"missing.drc", {}, true, "no such file"},
      {"empty.drc", {}, false, "empty file"},
      {"zeros.drc", QByteArray(4096, '\0'), false, "no data file header"},
      {"cut.drc", bytes.left(bytes.size() - 100), false, "damaged data to the end of the file"},
      {"flipped.drc", flipped, false, "lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bad file sits in its own folder, named as receiver 12 followed by the case name, such as
    // _R12cut.drc.
    const QString bad = home.Path(QStringLiteral("bad/2008-mar-07_R12%1").arg(c.name));
    // Removed first so the missing case has no file at all.
    QFile::remove(bad);
    if (!c.missing) {
      ASSERT_TRUE(Put(bad, c.content));
    }
    const QString out = home.Path("out.csv");
    QFile::remove(out);
    // The good file is another receiver's so both are read.
    const QString other = home.Path("data/2008-mar-07_R13.drc");
    QFile::remove(other);
    // QFile::copy fails when the target exists, hence the remove just before.
    ASSERT_TRUE(QFile::copy(good, other));
    // Exit 1 means an input was bad, yet the good file's scans are still written.
    auto r = RunTool("sondel-export", {"csv", "--out", out, "--temperature", other, bad});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.err.contains(bad)) << r.err;
    if (!c.missing) {
      // Only a file that exists can have an offset to name.
      EXPECT_TRUE(r.err.contains("offset ")) << r.err;
    }
    EXPECT_TRUE(r.err.contains(c.says)) << r.err;
    EXPECT_TRUE(r.err.contains("holds what could be read")) << r.err;
    EXPECT_TRUE(r.out.contains("scans exported")) << r.out;
    const QJsonArray rows = Python(kCsvRows, out).array();
    // At least the header plus three rows, read back by Python's csv module.
    EXPECT_GE(rows.size(), 4) << "the good file's scans are written";

    QFile::remove(out);
    // With --strict any bad input means exit 1 and no output file.
    r = RunTool("sondel-export", {"csv", "--out", out, "--temperature", "--strict", other, bad});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nothing written")) << r.err;
    EXPECT_FALSE(QFile::exists(out));
  }
  // A clean input: exit 0 and nothing on stderr.
  const auto r = RunTool("sondel-export", {"csv", "--out", home.Path("ok.csv"), "--temperature", good});
  // The good file alone exits 0 with an empty stderr.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.isEmpty()) << r.err;
}

TEST(SondelExportInputs, EveryQuantityGetsItsColumn) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = home.Path("data/2026-12/2026-dec-10_R1.drc");
  // The start time as a number, in the same encoding the xlsx test compares cells against.
  const double start = EncodeDateTime(2026, 12, 10, 0, 0, 0, 0);
  ASSERT_TRUE(WriteFixture(
      file, start, 3, 1,
      [](int i, TRFScan& s) {
        // Channel takes the values and state but no size, so Size is set afterwards.
        auto ch = [](int n, const char* name, int sn, uint8_t port, uint8_t size, double v1, double v2 = 0,
                     uint8_t state = 1) {
          TRFScanChannel c = Channel(n, name, sn, port, v1, v2, state);
          c.Size = size;
          return c;
        };
        s.Channels = {ch(1, "Fridge", 101, 16, 2, 4.5 + i),
                      ch(2, "Freezer", 102, 48, 2, -20.5),
                      ch(3, "Lab", 103, 40, 6, 21.5, 45 + i),
                      ch(4, "Oven", 104, 36, 4, 185.5),
                      ch(5, "Gas line", 105, 64, 0, 14.7),
                      ch(6, "Mains", 106, 56, 8, 12.2),
                      ch(7, "Broken", 107, 16, 2, 130 /* out of range */)};
      },
      2));
  const QString out = home.Path("all.csv");
  // No quantity option is given, so every quantity gets its columns.
  const auto r = RunTool("sondel-export", {"csv", "--out", out, file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The same numbers for a spreadsheet set up for German.
  const QString german = home.Path("all-de.csv");
  // The same data with ";" between cells and a decimal comma.
  const auto de = RunTool("sondel-export", {"csv", "--out", german, "--separator", ";", "--decimal-comma", file});
  ASSERT_EQ(de.exitCode, 0) << de.err;
  // Python compares both files cell by cell as numbers, through pandas when installed, else
  // through the csv module.
  const QJsonObject same = Python(kCsvSameNumbers, out, {german}).object();
  EXPECT_TRUE(same.value("equal").toBool()) << same.value("reader").toString();
  // More than 10 numbers, so equality is not met by two files that are nearly empty.
  EXPECT_GT(same.value("numbers").toInt(), 10);
  const QJsonArray rows = Python(kCsvRows, out).array();
  ASSERT_GE(rows.size(), 3);  // the header, then a row per slot
  const QJsonArray header = rows[0].toArray();
  const QString deg = QStringLiteral("\u00B0");
  QStringList expectedHeader = {"Time"};
  // Four columns per transmitter in a fixed order, even for a kind that measures none of them: 7 ×
  // 4 + Time = 29 cells.
  for (const char* name : {"Fridge", "Freezer", "Lab", "Oven", "Gas line", "Mains", "Broken"})
    for (const QString& q :
         {"Temperature (" + deg + "C)", QString("Humidity (% RH)"), QString("Pressure (psi)"), QString("Voltage (V)")})
      expectedHeader << QString::fromLatin1(name) + " " + q;
  QStringList got;
  for (const auto& v : header) got << v.toString();
  EXPECT_EQ(got, expectedHeader);
  // Per transmitter: temperature, humidity, pressure, voltage; "" where its
  // kind does not measure the quantity or the reading is invalid.
  const QStringList expectedFirst = {"2026-12-10 00:00",
                                     "4.5",
                                     "",
                                     "",
                                     "",  // red
                                     "-20.5",
                                     "",
                                     "",
                                     "",  // blue
                                     "21.5",
                                     "45",
                                     "",
                                     "",  // temperature/humidity
                                     "185.5",
                                     "",
                                     "",
                                     "",  // RTD
                                     "",
                                     "",
                                     "14.7",
                                     "",  // pressure
                                     "",
                                     "",
                                     "",
                                     "12.2",  // voltage
                                     "",
                                     "",
                                     "",
                                     ""};  // 130 degC: invalid, not 0
  // 29 strings, matching the header cell for cell.
  QStringList first;
  for (const auto& v : rows[1].toArray()) first << v.toString();
  EXPECT_EQ(first, expectedFirst);
  // The second slot is one minute later.
  EXPECT_EQ(rows[2].toArray()[0].toString(), "2026-12-10 00:01");
  // Index 1 is Fridge temperature: 4.5 + 1 = 5.5.
  EXPECT_EQ(rows[2].toArray()[1].toString(), "5.5");
  // Index 10 is Lab humidity (Time is 0, Fridge 1–4, Freezer 5–8, Lab 9–12): 45 + 1 = 46.
  EXPECT_EQ(rows[2].toArray()[10].toString(), "46");
}

TEST(SondelExportInputs, SpreadsheetTimesAreDateTimeCells) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString out = home.Path("filled.xlsx");
  // The template is given as a path; the temperature sheet is the one read back.
  const auto r =
      RunTool("sondel-export", {"xlsx", "--template", ShippedTemplate(), "--out", out, "--temperature", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each entry is [cell reference, stored value, number format code] for a cell in column A.
  const QJsonArray cells = Python(kXlsxTimes, out).array();
  ASSERT_GE(cells.size(), 3);
  // A1 is the template's title; then one date-time cell per slot.
  for (int i = 1; i < cells.size(); ++i) {
    const QJsonArray c = cells[i].toArray();
    // Entry i is row i + 1, so the rows have no gaps.
    EXPECT_EQ(c[0].toString(), QStringLiteral("A%1").arg(i + 1));
    // Row i + 1 holds the fixture day at 14:29 + i minutes as a date-time number, such as 14:30
    // for i = 1.
    EXPECT_NEAR(c[1].toString().toDouble(), EncodeDateTime(2008, 3, 7, 14, 29 + i, 0, 0), 1e-9);
    // A number with this format, not text, so spreadsheets treat the cell as a date-time.
    EXPECT_EQ(c[2].toString(), "yyyy-mmm-dd hh:mm");
  }
}
