#include "desktop/reports/render/reportrenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "desktop/reports/render/qttextmeasurer.h"

namespace {

QColor ToColor(TReportColor c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QPageLayout LayoutFor(const TReportPage& page) {
  return QPageLayout(QPageSize(QPageSize::Letter),
                     page.Orientation == TPageOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

}  // namespace

void RenderReportPage(QPainter& painter, const TReportPage& page, double dpiX, double dpiY) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const auto& control : page.Controls()) {
    QRectF box(control->Left * dpiX, control->Top * dpiY, control->Width * dpiX, control->Height * dpiY);
    switch (control->Kind) {
      case TReportControlKind::rcText: {
        const auto* text = static_cast<const TReportText*>(control.get());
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

bool RenderReport(const TReportProject& project, QPagedPaintDevice& device, QString* error) {
  const auto pages = project.PageSequence();
  if (pages.isEmpty()) {
    if (error) *error = QStringLiteral("the report has no pages");
    return false;
  }
  device.setPageLayout(LayoutFor(*pages.front()));
  QPainter painter;
  if (!painter.begin(&device)) {
    if (error) *error = QStringLiteral("cannot start painting the report");
    return false;
  }
  for (int i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      device.setPageLayout(LayoutFor(*pages[i]));
      device.newPage();
    }
    RenderReportPage(painter, *pages[i], device.logicalDpiX(), device.logicalDpiY());
  }
  painter.end();
  return true;
}

bool RenderReportToPdf(const TReportProject& project, const QString& fileName, const QString& title, QString* error) {
  QPdfWriter writer(fileName);
  writer.setResolution(1200);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Sondel"));
  if (!RenderReport(project, writer, error)) return false;
  return true;
}
