#pragma once
// Paints a report project page by page, following the goto-page chain.

#include <QString>

#include "desktop/reports/reportmodel.h"

class QPagedPaintDevice;
class QPainter;

// Paints one page with the painter's device at dpi dots per inch.
void RenderReportPage(QPainter& painter, const TReportPage& page, double dpiX, double dpiY);

// Any paged device: a PDF writer, or a printer in the desktop program.
bool RenderReport(const TReportProject& project, QPagedPaintDevice& device, QString* error);

// Letter paper, no margins, each page in its own orientation.
bool RenderReportToPdf(const TReportProject& project, const QString& fileName, const QString& title, QString* error);
