/*
 * Builds the names of one month's daily data files, reads one receiver's files into the collector,
 * and places text, lines and filled boxes on a report page, answering each control's box. While
 * the collector reads, a file observer appends each file's path, feeds its bytes to the digest and
 * records its check, so all three stay in reading order. Text is placed and measured with the
 * measurer set by SetTextMeasurer, or the default one without it.
 */
#include "desktop/reports/rfdatareporter.h"

#include "desktop/reports/datafilecheck.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "platform/daynumber.h"

TRfDataReporter::TRfDataReporter()
    : Collector(std::make_unique<TRfDataCollector>()), Stats(std::make_unique<TRfDataStatsCollector>()) {}

TRfDataReporter::~TRfDataReporter() = default;

const TTextMeasurer& TRfDataReporter::Measurer() const { return fMeasurer ? *fMeasurer : DefaultTextMeasurer(); }

QString TRfDataReporter::DataFileName(int year, int month, int day, const QString& receiverId) {
  // Three letters per month, packed: month m starts at (m - 1) * 3, so March starts at 6 and gives
  // "mar". A month outside 1..12 gets an empty abbreviation.
  static const char kMonths[] = "janfebmaraprmayjunjulaugsepoctnovdec";
  const QString abbrev = (month >= 1 && month <= 12) ? QString::fromLatin1(kMonths + (month - 1) * 3, 3) : QString();
  // %1 is the year in both the folder and the file name. Example: 2008, 3, 7, "R12" gives
  // "2008-03\2008-mar-07_R12.drc".
  return QStringLiteral("%1-%2\\%1-%3-%4_%5.drc")
      .arg(year)
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(abbrev)
      .arg(day, 2, 10, QLatin1Char('0'))
      .arg(receiverId);
}

int TRfDataReporter::DaysInMonth() const { return DaysInAMonth(Year, Month); }

TRfReportRect TRfDataReporter::AddText(TReportPage* page, const QString& text, TFontJustify justify, double fontSize,
                                       double left, double top, double width) {
  return page->AddText(text, justify, fontSize, left, top, width, Measurer())->Rect();
}

TRfReportRect TRfDataReporter::AddHLine(TReportPage* page, TReportColor color, double left, double top, double width,
                                        double lineWidth) {
  return page->AddHLine(color, left, top, width, lineWidth)->Rect();
}

TRfReportRect TRfDataReporter::AddVLine(TReportPage* page, TReportColor color, double left, double top, double height,
                                        double lineWidth) {
  return page->AddVLine(color, left, top, height, lineWidth)->Rect();
}

TRfReportRect TRfDataReporter::AddRect(TReportPage* page, TReportColor fillColor, double left, double top, double width,
                                       double height) {
  auto* rect = page->AddRect(fillColor, left, top, width, height);
  // Called right after the rectangle is added, so the fill goes behind the page's other controls
  // instead of over them.
  page->MoveToBack(rect);
  return rect->Rect();
}

// The height comes from the same measurer that AddText hands to the page, at the default font
// size.
long double TRfDataReporter::ProbeTextHeight(TReportPage* page) { return Measurer().TextHeight(kDefaultFontSize); }

void TRfDataReporter::AddReceiver(const QString& receiverId) {
  // Files is replaced on each call, so it holds only this receiver's names: one per day, 31 for
  // March.
  Files.clear();
  const int days = DaysInMonth();
  for (int d = 1; d <= days; ++d) Files.append(DataFileName(Year, Month, d, receiverId));
  // The destructor clears progress and observer on every exit, even when ReadFiles throws, so the
  // collector keeps no callback into this reporter.
  struct TReadScope {
    TRfDataCollector& c;
    ~TReadScope() {
      c.SetProgress(nullptr);
      c.SetFileObserver(nullptr);
    }
  } scope{*Collector};
  Collector->SetProgress(Progress);
  // The digest and the account of damage take each file as the collector
  // reads it: one pass over the data, not three.
  Collector->SetFileObserver([this](const TFileReading& reading) {
    fDataFilesRead.append(reading.path);
    fDigest.AddFileBytes(reading.bytes);
    fFileChecks.append(CheckFileReading(reading));
  });
  // Added, not assigned: RecordCount sums over every receiver read for the report.
  RecordCount += Collector->ReadFiles(Files);  // sorts Files as it reads them
}
