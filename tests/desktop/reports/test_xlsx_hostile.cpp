// Workbook templates that try to exhaust memory or point out of the package:
// each is refused with a message, and a large honest sheet is merged in
// memory of the order of one row, not of the sheet.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/xlsxpackage.h"
#include "tests/desktop/reports/xlsxreadback.h"

namespace {
// Name of the worksheet part each test replaces; inserting it into the part map overwrites the
// template's own copy.
const QString kSheet = QStringLiteral("xl/worksheets/sheet1.xml");

// The shipped template with some parts replaced (or added), written as a new package.
QString WriteTemplate(const QTemporaryDir& dir, const QString& name, const QMap<QString, QByteArray>& replace) {
  const QString path = dir.filePath(name);
  QMap<QString, QByteArray> parts;
  // Starts from every part of the shipped template, then lets replace override or add parts; QMap
  // keeps one entry per name, so a replaced part is written only once.
  for (auto [n, p] : ReadParts(ShippedTemplate()).asKeyValueRange()) parts.insert(n, p.data);
  for (auto [n, d] : replace.asKeyValueRange()) parts.insert(n, d);
  QuaZip zip(path);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from void functions;
  // a failure is recorded and writing goes on.
  EXPECT_TRUE(zip.open(QuaZip::mdCreate));
  for (auto [n, d] : parts.asKeyValueRange()) {
    QuaZipFile f(&zip);
    // Each part is deflated at level 9, so long runs of one byte pack far below their unpacked
    // size, which the bomb test relies on.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(n), nullptr, 0, Z_DEFLATED, 9));
    // Written in 1 MB slices (1 << 20 bytes); the 64 MB bomb sheet goes in as 64 full slices and
    // one short one for the surrounding XML.
    for (qsizetype i = 0; i < d.size(); i += 1 << 20)
      f.write(d.constData() + i, qMin<qsizetype>(1 << 20, d.size() - i));
    f.close();
  }
  zip.close();
  return path;
}

// Wraps sheetData in a minimal worksheet whose dimension is always A1, whatever the rows actually
// span.
QByteArray Sheet(const QByteArray& sheetData) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<dimension ref=\"A1\"/><sheetData>" +
         sheetData + "</sheetData></worksheet>";
}

// Runs f in a child process whose address space is limited to what it has now
// plus extraMb; the child's exit code (128 + signal when it died).
template <typename F>
int InChildWithAddressLimit(qint64 extraMb, F f) {
  // Only the forked child gets the address limit, so the test process keeps its own memory for the
  // checks that follow.
  const pid_t pid = fork();
  if (pid == 0) {
    // VmSize is read in kB; a line "VmSize:   123456 kB" gives 123456, and if the file cannot be
    // opened it stays 0 and the limit is extraMb alone.
    qint64 vmKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) vmKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    // Example: 123456 kB and extraMb 48 give 126418944 + 50331648 = 176750592 bytes.
    const rlim_t limit = rlim_t(vmKb * 1024 + (extraMb << 20));
    rlimit rl{limit, limit};
    // With RLIMIT_AS set, allocations past the limit fail: operator new throws bad_alloc (exit
    // code 4), while a failure outside new may end the child by a signal.
    setrlimit(RLIMIT_AS, &rl);
    int code = 3;
    try {
      code = f();
    } catch (const std::bad_alloc&) {
      code = 4;
    }
    // _exit skips atexit handlers and stdio flushing, so the child's copy of the test process
    // finalizes nothing.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A signal is reported as 128 + its number, e.g. SIGKILL (9) gives 137 and SIGSEGV (11) gives
  // 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

TEST(XlsxHostile, ZipBombIsRefusedWithinAnAddressSpaceLimit) {
  QTemporaryDir dir;
  // 64 MB of blanks inside the sheet pack into less than a hundred kilobytes; the
  // child may not even hold them once.
  const QByteArray blanks(64 << 20, ' ');
  const QString bomb = WriteTemplate(dir, "bomb.xlsx", {{kSheet, Sheet(blanks)}});
  // Checks the package really is small (under 2 MB), so the refusal is about the unpacked size and
  // not the file size.
  ASSERT_LT(QFileInfo(bomb).size(), 2 << 20);
  QString error;
  // error is written only in the child's copy of memory, so the parent loads the bomb again below
  // to inspect the full message.
  const int code = InChildWithAddressLimit(48, [&] {
    TXlsxPackage p;
    if (p.Load(bomb, &error)) return 1;
    // Returns 0 only when Load refused the file and gave the size message.
    return error.contains("unpacks to") ? 0 : 2;
  });
  EXPECT_EQ(code, 0) << "1: loaded, 2: other message, 4: bad_alloc, 128+: signal";
  TXlsxPackage p;
  EXPECT_FALSE(p.Load(bomb, &error));
  EXPECT_TRUE(error.contains("bomb.xlsx: the part xl/worksheets/sheet1.xml unpacks to")) << error.toStdString();
}

TEST(XlsxHostile, SizeLimitsAreCheckedOnTheEntriesAndWhileUnpacking) {
  QTemporaryDir dir;
  // A sheet of 3 MB of blanks; each case differs from {10000, 1 << 30, 1 << 30, 1000000, 1 << 20}
  // in exactly one field, set below what this package needs.
  const QString path = WriteTemplate(dir, "t.xlsx", {{kSheet, Sheet(QByteArray(3 << 20, ' '))}});
  const struct {
    const char* name;
    TXlsxLimits limits;
    const char* message;
  } cases[] = {
      {"part size", {10000, 1 << 20, 1 << 30, 1000000, 1 << 20}, "unpacks to 3 MB"},
      {"total", {10000, 1 << 30, 1 << 20, 1000000, 1 << 20}, "more than the 1 MB a template may hold in all"},
      {"ratio", {10000, 1 << 30, 1 << 30, 50, 1 << 20}, "times its packed size"},
      {"entries", {3, 1 << 30, 1 << 30, 1000000, 1 << 20}, "a workbook template has at most 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TXlsxPackage p;
    p.SetLimits(c.limits);
    QString error;
    EXPECT_FALSE(p.Load(path, &error));
    EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
  }
}

TEST(XlsxHostile, NamesAndTargetsOutsideThePackageAreRefused) {
  QTemporaryDir dir;
  // Asserting the original target first makes sure the replacements below actually change the
  // relationships part.
  const QByteArray rels = ReadParts(ShippedTemplate())["xl/_rels/workbook.xml.rels"].data;
  ASSERT_TRUE(rels.contains("Target=\"worksheets/sheet1.xml\""));
  QByteArray climbing = rels;
  climbing.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"../../../etc/sheet1.xml\"");
  QByteArray external = rels;
  external.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"file:///etc/passwd\" TargetMode=\"External\"");
  const struct {
    const char* name;
    QMap<QString, QByteArray> parts;
    const char* message;
  } cases[] = {
      {"climbing target", {{"xl/_rels/workbook.xml.rels", climbing}}, "points outside the package"},
      {"external target", {{"xl/_rels/workbook.xml.rels", external}}, "points outside the package"},
      {"climbing entry", {{"../evil.xml", "x"}}, "the part name \"../evil.xml\" points outside the package"},
      {"inner climbing entry", {{"xl/../../evil.xml", "x"}}, "points outside the package"},
      {"absolute entry", {{"/tmp/evil.xml", "x"}}, "points outside the package"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, named after the case.
    const QString path = WriteTemplate(dir, QString::fromLatin1(c.name) + ".xlsx", c.parts);
    TXlsxPackage p;
    QString error;
    EXPECT_FALSE(p.Load(path, &error));
    EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
  }
}

TEST(XlsxHostile, LargeSheetIsMergedAsAStream) {
  QTemporaryDir dir;
  // About 10 MB of rows; held whole as tokens it would need some hundreds of megabytes.
  QByteArray rows;
  // Reserving 11 MB up front keeps the appends from reallocating again and again.
  rows.reserve(11 << 20);
  // Each row has a number in column A and an inline string "row r" in column C, leaving B empty so
  // a cell can be placed between them.
  for (int r = 1; r <= 100000; ++r)
    rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
            QByteArray::number(r) + "</v></c><c r=\"C" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>row " +
            QByteArray::number(r) + "</t></is></c></row>";
  const QString path = WriteTemplate(dir, "large.xlsx", {{kSheet, Sheet(rows)}});
  // The 10 MB of rows is freed before the fork, and squeeze also gives back the reserved capacity.
  rows.clear();
  rows.squeeze();
  const QString out = dir.filePath("out.xlsx");
  QString error;
  // 96 MB on top of the current size, well below what holding the whole sheet as tokens would
  // take.
  const int code = InChildWithAddressLimit(96, [&] {
    TXlsxPackage p;
    if (!p.Load(path, &error)) return 1;
    TXlsxCellValue v;
    v.kind = TXlsxCellValue::ckNumber;
    v.number = 42.5;
    // Row 2, column 1 comes back as B2, so rows count from 1 and columns from 0 (column 0 is A).
    p.SetCell(p.SheetNames().value(0), 2, 1, v);       // between template cells of a row
    // Row 100002 follows the last template row 100000 with row 100001 left out, so the new row is
    // appended after the streamed ones.
    p.SetCell(p.SheetNames().value(0), 100002, 0, v);  // a new row after the last
    return p.SaveAs(out, &error) ? 0 : 2;
  });
  ASSERT_EQ(code, 0) << "1: load failed, 2: save failed, 4: bad_alloc, 128+: signal";
  // Read back by sheet name, so the template's first sheet, the one SetCell wrote to, must carry
  // this name.
  const auto cells = ReadSheetCells(out, "Temperature_Data");
  EXPECT_EQ(cells.value("B2").text, "42.5");
  EXPECT_EQ(cells.value("A2").text, "2");
  // A late row checks that the rows after the insertions were copied through intact.
  EXPECT_EQ(cells.value("C99999").text, "row 99999");
  EXPECT_EQ(cells.value("A100002").text, "42.5");
}
