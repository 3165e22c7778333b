/*
 * Builds data files for tests from scan records. Channel and scan helpers make the records;
 * FileBytes encodes them in memory, and the writer helpers put them on disk. WriteFixture spaces
 * scans a fixed step apart, and AppendScans adds to a file already written. WriteWorkbook zips the
 * smallest package of parts a spreadsheet reader needs, with one placeholder cell per sheet.
 */
#include "tests/support/datafixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "desktop/data/kvxbiz.h"

// SNR and noise are fixed at 40 and 156 so tests can compare whole records.
TRFScanChannel Channel(int channel, const QByteArray& name, int serial, uint8_t port, double t, double rh,
                       uint8_t state) {
  TRFScanChannel c;
  c.Channel = channel;
  c.Name = name;
  c.SerialNumber = serial;
  c.State = state;
  c.Port = port;
  // A temperature and humidity channel gets the size of that type; every other type gets 2.
  c.Size = port == kPortTempHum ? kSizeTempHum : 2;
  c.SNR = 40;
  c.Noise = 156;
  c.Temperature = t;
  c.RelativeHumidity = rh;
  return c;
}

// Builds through Channel, then replaces the size, so a test can give a size that does not match
// the sensor type.
TRFScanChannel Ch(int channel, int32_t sn, uint8_t port, double t, double rh, uint8_t state, uint8_t size,
                  const QByteArray& name) {
  TRFScanChannel c = Channel(channel, name, sn, port, t, rh, state);
  c.Size = size;
  return c;
}

TRFScan Scan(TDateTime time, QList<TRFScanChannel> channels) {
  TRFScan s;
  s.Time = time;
  s.Channels = std::move(channels);
  return s;
}

// Milliseconds are always 0, so times built here compare exactly.
TDateTime At(int h, int n, int s) { return EncodeDateTime(2008, 2, 29, h, n, s, 0); }

// One encoder serves every scan of the file, in list order.
QByteArray FileBytes(uint8_t layout, const QList<TRFScan>& scans, const TRFScanOptions& o) {
  TRFDataEncoder enc(layout);
  // The header is dated midnight of the fixed day and carries the scan count.
  QByteArray out = TRFDataEncoder::Header(At(0, 0), int(scans.size()), layout);
  for (const TRFScan& s : scans) out += enc.Scan(s, o);
  return out;
}

// The folder is made first. The result is true only when the file opens and every byte is written.
bool PutFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The header declares the scan count before any scan is written. A failed write returns false at
// once.
bool WriteScans(const QString& path, double start, uint8_t layout, const QList<TRFScan>& scans) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  TRFDataStreamWriter writer;
  if (!writer.Create(path, start, layout, int(scans.size()))) return false;
  for (const TRFScan& scan : scans)
    if (!writer.WriteScan(scan)) return false;
  writer.Close();
  return true;
}

// A fill callback sets each scan's channels after its time is set, so it may also change the time.
bool WriteFixture(const QString& path, double start, int scans, int stepMinutes,
                  const std::function<void(int, TRFScan&)>& fill, uint8_t layout) {
  QList<TRFScan> list(scans);
  for (int i = 0; i < scans; ++i) {
    // For example, step 15 and i = 2 give start + 30/1440 + 1/86400, which is half an hour and one
    // second after start.
    list[i].Time = start + double(i) * stepMinutes / 1440.0 + 1.0 / 86400.0;  // a second past the minute
    fill(i, list[i]);
  }
  return WriteScans(path, start, layout, list);
}

// The file must already exist with a header. Scans go after those already in it, and a failed
// write returns false at once.
bool AppendScans(const QString& path, const QList<TRFScan>& scans) {
  TRFDataStreamWriter writer;
  if (!writer.OpenAppend(path, 0, 1)) return false;
  for (const TRFScan& scan : scans)
    if (!writer.WriteScan(scan)) return false;
  writer.Close();
  return true;
}

// Builds the package parts as text while looping over the sheets, then writes them; sheet n (from
// 1) uses n for its part name, sheetId and relationship id.
bool WriteWorkbook(const QString& path, const QStringList& sheets) {
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdCreate)) return false;
  // Writes one zip entry and reports whether the zip saw no error after closing it.
  auto put = [&](const QString& name, const QByteArray& data) {
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) return false;
    f.write(data);
    f.close();
    return f.getZipError() == ZIP_OK;
  };
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  QByteArray types =
      head +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  QByteArray book = head +
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  QByteArray rels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // Combined with &= so every part is still attempted after a failure; the result is false if any
  // part failed.
  bool ok = true;
  for (int i = 0; i < sheets.size(); ++i) {
    const QByteArray n = QByteArray::number(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    book += "<sheet name=\"" + sheets[i].toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    ok &= put("xl/worksheets/sheet" + n + ".xml",
              head +
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Title</t></is></c></row>"
                  "</sheetData></worksheet>");
  }
  types +=
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
  book += "</sheets></workbook>";
  rels += "</Relationships>";
  // The content types, root relationships, workbook and workbook relationships are written after
  // all sheets, once their lists are complete.
  ok &= put("[Content_Types].xml", types);
  ok &= put("_rels/.rels", head +
                               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  ok &= put("xl/workbook.xml", book);
  ok &= put("xl/_rels/workbook.xml.rels", rels);
  zip.close();
  // Also false when closing the zip reported an error.
  return ok && zip.getZipError() == ZIP_OK;
}
