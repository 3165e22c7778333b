/*
 * Paints a report project's pages onto any paged device and wraps that for PDF files. RenderReport
 * walks the goto-page chain and gives each page its own paper and orientation. For each page,
 * PlacePage scales and centres the Letter-sized layout, then RenderReportPage turns every
 * control's inches into device dots. RenderReportToPdf paints into a memory buffer, appends the
 * document information, and only then writes the file in one commit.
 */
#include "desktop/reports/render/reportrenderer.h"

#include <algorithm>

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSysInfo>

#include "desktop/reports/render/qttextmeasurer.h"
#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/reports/render/pdfdocumentinfo.h"

namespace {

// Unpacks 0xRRGGBB: 0x808080 gives red, green and blue of 128 each.
QColor ToColor(TReportColor c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QPageSize::PageSizeId PageSizeOf(TReportPaper paper) {
  return paper == TReportPaper::rpA4 ? QPageSize::A4 : QPageSize::Letter;
}

// With zero margins the whole sheet is the paint area, and the layout's own positions are the only
// inset.
QPageLayout LayoutFor(const TReportPage& page, TReportPaper paper) {
  return QPageLayout(QPageSize(PageSizeOf(paper)),
                     page.Orientation == TPageOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

// Pages are laid out on Letter; another paper gets the page scaled to fit
// and centred, so nothing falls off its edges (A4 is narrower in one way).
void PlacePage(QPainter& painter, const TReportPage& page, TReportPaper paper, double dpiX, double dpiY) {
  if (paper == TReportPaper::rpLetter) return;
  const QSizeF letter = LayoutFor(page, TReportPaper::rpLetter).fullRect(QPageLayout::Inch).size();
  const QSizeF target = LayoutFor(page, paper).fullRect(QPageLayout::Inch).size();
  // The smaller ratio makes the page fit both ways. Portrait A4 (8.27 by 11.69 inches) against
  // Letter (8.5 by 11) gives 0.973 from the widths, leaving about half an inch above and below and
  // none at the sides.
  const double scale = std::min(target.width() / letter.width(), target.height() / letter.height());
  // The offset is in device dots and is applied before scaling, so the scale does not shrink it.
  painter.translate((target.width() - letter.width() * scale) / 2 * dpiX,
                    (target.height() - letter.height() * scale) / 2 * dpiY);
  painter.scale(scale, scale);
}

}  // namespace

void RenderReportPage(QPainter& painter, const TReportPage& page, double dpiX, double dpiY) {
  // Save and restore keep the font, pen and hint set here from reaching the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const auto& control : page.Controls()) {
    // Positions are in inches; multiplying by the device's dots per inch gives its pixels, 1200
    // per inch on the PDF writer.
    QRectF box(control->Left * dpiX, control->Top * dpiY, control->Width * dpiX, control->Height * dpiY);
    switch (control->Kind) {
      case TReportControlKind::rcText: {
        const auto* text = static_cast<const TReportText*>(control.get());
        // TextDontClip lets text wider than its box run past the box instead of being cut.
        int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        switch (text->FontJustify) {
          case TFontJustify::pjCenter:
            flags |= Qt::AlignHCenter;
            break;
          case TFontJustify::pjRight:
            flags |= Qt::AlignRight;
            break;
          case TFontJustify::pjLeft:
            flags |= Qt::AlignLeft;
            break;
        }
        // Padding narrows the box on both sides only for left or right justification; centred text
        // keeps the full width.
        if (text->Padding > 0 && text->FontJustify != TFontJustify::pjCenter)
          box.adjust(text->Padding * dpiX, 0, -text->Padding * dpiX, 0);
        painter.setFont(ReportFont(text->FontSize));
        painter.setPen(Qt::black);
        painter.drawText(box, flags, text->Text);
        break;
      }
      case TReportControlKind::rcHLine:
      case TReportControlKind::rcVLine: {
        const auto* line = static_cast<const TReportLine*>(control.get());
        QPen pen(ToColor(line->Color));
        // Widths are in points of 1/72 inch, so a 1-point rule at 1200 dpi is about 16.7 dots
        // wide.
        pen.setWidthF(line->LineWidth / 72.0 * dpiY);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        if (control->Kind == TReportControlKind::rcHLine) {
          const double y = box.top() + pen.widthF() / 2;  // hangs below its top
          painter.drawLine(QPointF(box.left(), y), QPointF(box.left() + box.width(), y));
        } else {
          painter.drawLine(QPointF(box.left(), box.top()), QPointF(box.left(), box.top() + box.height()));
        }
        break;
      }
      case TReportControlKind::rcRectangle: {
        const auto* rect = static_cast<const TReportRectangle*>(control.get());
        painter.fillRect(box, ToColor(rect->FillColor));
        // The fill is always painted; an outline is drawn only when LineWidth is positive, and
        // AddRect leaves it at zero.
        if (rect->LineWidth > 0) {
          QPen pen(Qt::black);
          pen.setWidthF(rect->LineWidth / 72.0 * dpiY);
          painter.setPen(pen);
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(box);
        }
        break;
      }
    }
  }
  painter.restore();
}

bool RenderReport(const TReportProject& project, QPagedPaintDevice& device, TReportPaper paper, QString* error) {
  const auto pages = project.PageSequence();
  // Fails with a message before touching the device when the chain yields no page.
  if (pages.isEmpty()) {
    if (error) *error = QStringLiteral("the report has no pages");
    return false;
  }
  // The first page's layout goes on the device before begin, because begin opens that first page.
  device.setPageLayout(LayoutFor(*pages.front(), paper));
  QPainter painter;
  if (!painter.begin(&device)) {
    if (error) *error = QStringLiteral("cannot start painting the report");
    return false;
  }
  for (int i = 0; i < pages.size(); ++i) {
    // Later pages set their layout before newPage, so a landscape page after a portrait one starts
    // on a turned sheet.
    if (i > 0) {
      device.setPageLayout(LayoutFor(*pages[i], paper));
      device.newPage();
    }
    // Saving and restoring per page stops PlacePage's translation and scale from piling up across
    // pages.
    painter.save();
    PlacePage(painter, *pages[i], paper, device.logicalDpiX(), device.logicalDpiY());
    RenderReportPage(painter, *pages[i], device.logicalDpiX(), device.logicalDpiY());
    painter.restore();
  }
  painter.end();
  return true;
}

bool RenderReport(const TReportProject& project, QPagedPaintDevice& device, QString* error) {
  return RenderReport(project, device, CurrentReportPaper(), error);
}

bool RenderReportToPdf(const TReportProject& project, const QString& fileName, const TReportPdfOptions& options,
                       QString* error) {
  TPdfDocumentInfo info;
  info.Title = options.Title;
  info.Author = options.Author;
  info.Subject = options.Subject;
  info.Creator = options.Creator;
  // The producer names the Qt library in use at run time, taken from qVersion.
  info.Producer = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
  // Whole seconds: the information dictionary and the XMP packet say the same.
  info.Created = QDateTime::currentDateTime();
  info.Created.setTime(QTime(info.Created.time().hour(), info.Created.time().minute(), info.Created.time().second()));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in its own scope, so it is gone before buffer.data() is read.
    QPdfWriter writer(&buffer);
    // 1200 dpi matches the resolution the text measurer assumes, so measured text heights match
    // painted ones.
    writer.setResolution(1200);
    if (options.PdfA) {
      writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
      // For PDF/A the XMP packet comes from the same info that later fills the information
      // dictionary.
      writer.setDocumentXmpMetadata(PdfAXmpMetadata(info));
    }
    writer.setTitle(options.Title);
    writer.setCreator(options.Creator);
    // On failure RenderReport has already set *error, and nothing has been written to disk.
    if (!RenderReport(project, writer, options.Paper, error)) return false;
  }
  QByteArray pdf = buffer.data();
  // Fails when the writer's output has no plain trailer to follow; the file is then not created.
  if (!AppendPdfDocumentInfo(pdf, info, error)) return false;
  QSaveFile file(fileName);
  // QSaveFile writes to a temporary file, and commit replaces fileName only after every byte went
  // out, so a failed run leaves any earlier file in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
    return false;
  }
  return true;
}

bool RenderReportToPdf(const TReportProject& project, const QString& fileName, const QString& title, QString* error) {
  TReportPdfOptions options;
  options.Title = title;
  options.Author = ReportSiteName();
  options.Creator = QStringLiteral("Sondel ") + SuiteVersion();
  options.Paper = CurrentReportPaper();
  return RenderReportToPdf(project, fileName, options, error);
}

// When there is no settings object, or the beacon name is empty, the host name is used.
QString ReportSiteName() {
  const QString site = gSondelSettings ? gSondelSettings->AlarmgateBeaconName() : QString();
  return site.isEmpty() ? QSysInfo::machineHostName() : site;
}
