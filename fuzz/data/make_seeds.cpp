// Writes the seed corpus of the data file fuzz target with the suite's
// writer: valid files of every layout and scan kind, every value tag, and
// damaged ones.   make_seeds OUTDIR

#include <cstdio>

#include <QDir>
#include <QFile>

#include "desktop/data/rfdatastreamwriter.h"
#include "desktop/data/rfvalues.h"

namespace {
// Fills one scan channel with state 1 and a name of "T" followed by the serial number, so every
// seed channel is named from its serial.
TRFScanChannel Ch(int ch, int32_t sn, uint8_t port, double t, double rh, uint8_t size) {
  TRFScanChannel c;
  c.Channel = ch;
  c.SerialNumber = sn;
  c.Port = port;
  c.State = 1;
  c.Size = size;
  c.Temperature = t;
  c.RelativeHumidity = rh;
  c.Name = "T" + QByteArray::number(sn);
  return c;
}

TRFScan Scan(double t, QList<TRFScanChannel> c) {
  TRFScan s;
  s.Time = t;
  s.Channels = std::move(c);
  return s;
}

// A file that cannot be opened for writing is skipped without a message, and the run still exits
// with 0.
void Put(const QString& dir, const char* name, const QByteArray& bytes) {
  QFile f(dir + "/" + name);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  // The day number that both the header and every scan time are built on.
  const double day = 39507;
  // Three scans at minutes 600, 601 and 603 plus 30 seconds of the day (600 / 1440.0 is that
  // minute as a day fraction). The readings vary: a negative temperature, a channel 8 with size 0,
  // and a third scan that drops channel 3.
  const QList<TRFScan> scans = {
      Scan(day + 600 / 1440.0, {Ch(1, 100, 16, 21, 0, 2), Ch(2, 25, 40, 22, 50, 6), Ch(3, 597, 48, -10, 0, 2)}),
      Scan(day + 601 / 1440.0, {Ch(1, 100, 16, 130, 0, 2), Ch(2, 25, 40, 22, 101, 6), Ch(8, 7, 64, 14, 0, 0)}),
      Scan(day + 603 / 1440.0 + 30 / 86400.0, {Ch(1, 100, 48, 21, 0, 2), Ch(2, 25, 40, 22, 50, 8)}),
  };
  // Four layouts times kinds 1 to 3, with a second sizes variant for kind 2 only, gives 4 × (1 + 2
  // + 1) = 16 valid files.
  for (int layout = 1; layout <= 4; ++layout)
    for (int kind = 1; kind <= 3; ++kind)
      for (int sizes = 0; sizes <= (kind == 2 ? 1 : 0); ++sizes) {
        TRFDataEncoder enc{uint8_t(layout)};
        TRFScanOptions o;
        o.Kind = kind;
        o.Sizes = sizes;
        o.Extended = layout == 3;
        QByteArray bytes = TRFDataEncoder::Header(day, 3, uint8_t(layout), layout == 4 ? 1 : 2, "raw");
        for (const TRFScan& s : scans) bytes += enc.Scan(s, o);
        const QByteArray name =
            "valid_l" + QByteArray::number(layout) + "_k" + QByteArray::number(kind) + (sizes ? "_sizes" : "") + ".drc";
        Put(dir, name.constData(), bytes);
        // The damaged seeds are all copies of the layout 2, kind 3 file.
        if (layout == 2 && kind == 3) {
          QByteArray damaged = bytes;
          // The middle byte is overwritten; the next copy changes the third byte from the end
          // instead.
          damaged[damaged.size() / 2] = char(0x7F);
          Put(dir, "damaged_tag.drc", damaged);
          damaged = bytes;
          damaged[damaged.size() - 3] = 'x';
          Put(dir, "damaged_checksum.drc", damaged);
          // The cut drops the last 20 bytes, so the final scan ends part-way.
          Put(dir, "torn.drc", bytes.left(bytes.size() - 20));
          // The header is built again with the same arguments the layout 2 loop passes, so its
          // length is exactly the number of leading bytes to drop.
          Put(dir, "noheader.drc", bytes.mid(TRFDataEncoder::Header(day, 3, 2, 2, "raw").size()));
        }
      }
  // Every value tag in one place, and headers of other versions.
  QByteArray tags = TRFDataEncoder::Header(day, 1, 1, 7);
  RFValue::Integer(tags, 3);
  RFValue::Int64(tags, 39507);
  RFValue::Int32(tags, 1);
  RFValue::WString(tags, QStringLiteral("wide"));
  RFValue::Int16(tags, 300);
  RFValue::UTF8String(tags, QStringLiteral("\u00e9"));
  RFValue::Char(tags, 16);
  RFValue::Char(tags, 0);
  RFValue::Char(tags, 0);
  RFValue::Char(tags, 2);
  RFValue::Extended(tags, 21.5);
  RFValue::Int8(tags, 3);
  RFValue::LString(tags, QByteArray(32, 'A'));
  Put(dir, "every_tag.drc", tags);
  QByteArray longRaw = TRFDataEncoder::Header(day, 1, 2, 2, QByteArray(17, 'r'));
  Put(dir, "raw17.drc", longRaw);
  return 0;
}
