/*
 * Implements the report model. Pages own their controls in drawing order, and the project owns its
 * pages and hands out raw pointers that stay valid until New clears them. A text gets its height
 * from a text measurer when it is added, and PageSequence turns the goto-page links into the print
 * order.
 */
#include "desktop/reports/reportmodel.h"

#include <QSet>
#include <algorithm>

// One shared fixed measurer, created on first use, backs every project made without its own.
const TTextMeasurer& DefaultTextMeasurer() {
  static const TFixedTextMeasurer measurer;
  return measurer;
}

namespace {
constexpr double kLetterShort = 8.5;
constexpr double kLetterLong = 11.0;
}  // namespace

// Letter size in inches: portrait is 8.5 wide and 11 high, landscape the reverse.
double TReportPage::PageWidth() const {
  return Orientation == TPageOrientation::poLandscape ? kLetterLong : kLetterShort;
}

double TReportPage::PageHeight() const {
  return Orientation == TPageOrientation::poLandscape ? kLetterShort : kLetterLong;
}

TReportText* TReportPage::AddText(const QString& text, TFontJustify justify, double fontSize, double left, double top,
                                  double width, const TTextMeasurer& measurer) {
  auto c = std::make_unique<TReportText>();
  c->Text = text;
  c->FontJustify = justify;
  c->FontSize = fontSize;
  c->Left = left;
  c->Top = top;
  c->Width = width;
  // Only the height is measured, once, for the given font size; the width is the caller's.
  c->Height = measurer.TextHeight(fontSize);
  // The page keeps ownership; the returned pointer serves further setup and lasts as long as the
  // page holds the control.
  auto* raw = c.get();
  fControls.push_back(std::move(c));
  return raw;
}

TReportLine* TReportPage::AddHLine(TReportColor color, double left, double top, double width, double lineWidth) {
  auto c = std::make_unique<TReportLine>(TReportControlKind::rcHLine);
  c->Color = color;
  c->Left = left;
  c->Top = top;
  c->Width = width;
  c->LineWidth = lineWidth;
  auto* raw = c.get();
  fControls.push_back(std::move(c));
  return raw;
}

TReportLine* TReportPage::AddVLine(TReportColor color, double left, double top, double height, double lineWidth) {
  auto c = std::make_unique<TReportLine>(TReportControlKind::rcVLine);
  c->Color = color;
  c->Left = left;
  c->Top = top;
  c->Height = height;
  c->LineWidth = lineWidth;
  auto* raw = c.get();
  fControls.push_back(std::move(c));
  return raw;
}

TReportRectangle* TReportPage::AddRect(TReportColor fillColor, double left, double top, double width, double height) {
  auto c = std::make_unique<TReportRectangle>();
  c->FillColor = fillColor;
  c->Left = left;
  c->Top = top;
  c->Width = width;
  c->Height = height;
  // A zero line width makes the renderer fill the box and draw no outline.
  c->LineWidth = 0;
  auto* raw = c.get();
  fControls.push_back(std::move(c));
  return raw;
}

void TReportPage::MoveToBack(const TReportControl* control) {
  auto it = std::find_if(fControls.begin(), fControls.end(), [control](const auto& p) { return p.get() == control; });
  // Rotating one element to the start keeps the others in order: moving c back in a, b, c gives c,
  // a, b. A control not on the page changes nothing.
  if (it != fControls.end()) std::rotate(fControls.begin(), it, it + 1);
}

void TReportPage::MoveToFront(const TReportControl* control) {
  auto it = std::find_if(fControls.begin(), fControls.end(), [control](const auto& p) { return p.get() == control; });
  // Moving a forward in a, b, c gives b, c, a, so it is drawn last, on top.
  if (it != fControls.end()) std::rotate(it, it + 1, fControls.end());
}

QList<const TReportText*> TReportPage::Texts() const {
  QList<const TReportText*> out;
  for (const auto& c : fControls)
    if (c->Kind == TReportControlKind::rcText) out.append(static_cast<const TReportText*>(c.get()));
  return out;
}

TReportProject::TReportProject(const TTextMeasurer* measurer)
    : fMeasurer(measurer ? measurer : &DefaultTextMeasurer()) {
  New();
}

void TReportProject::New() {
  // Clearing destroys every page, so earlier page and control pointers become invalid.
  fPages.clear();
  fReportName = QStringLiteral("Report1");
  CreatePage(QStringLiteral("Page1"));
}

TReportPage* TReportProject::FindPage(const QString& fullName) const {
  const QString prefix = fReportName + QLatin1Char('.');
  // The report prefix is compared without regard to case, so "report1.page2" finds "Page2". A name
  // for another report, or one without the dot, gives null.
  if (!fullName.startsWith(prefix, Qt::CaseInsensitive)) return nullptr;
  const QString name = fullName.mid(prefix.size());
  for (const auto& p : fPages)
    if (p->Name.compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

// Names are not checked for duplicates; FindPage returns the first match.
TReportPage* TReportProject::CreatePage(const QString& name) {
  auto p = std::make_unique<TReportPage>();
  p->Name = name;
  auto* raw = p.get();
  fPages.push_back(std::move(p));
  return raw;
}

QList<const TReportPage*> TReportProject::PageSequence() const {
  QList<const TReportPage*> out;
  if (fPages.empty()) return out;
  QSet<const TReportPage*> seen;
  // The seen set stops the walk at a page already listed, so a loop Page1, Page2, Page1 yields two
  // pages. Pages that no link reaches are left out.
  for (const TReportPage* p = fPages.front().get(); p && !seen.contains(p); p = p->GotoPage) {
    seen.insert(p);
    out.append(p);
  }
  return out;
}
