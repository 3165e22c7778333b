/*
 * Builds one sunken, mouse-selectable label per given width inside the status bar and reads or
 * writes their text by index.
 */
#include "desktop/ui/statuspanels.h"

#include <QLabel>

TStatusPanels::TStatusPanels(const QVector<int>& widths, QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
  for (int i = 0; i < widths.size(); ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("sbPanel%1").arg(i));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(widths[i]);
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const bool last = i == widths.size() - 1;
    // Only the last label gets stretch 1, so it alone grows with the window.
    addWidget(panel, last ? 1 : 0);
    fPanels.append(panel);
  }
}

QString TStatusPanels::PanelText(int index) const {
  // An index out of range reads as empty, and SetPanelText ignores it.
  return index >= 0 && index < fPanels.size() ? fPanels[index]->text() : QString();
}

void TStatusPanels::SetPanelText(int index, const QString& text) {
  if (index >= 0 && index < fPanels.size()) fPanels[index]->setText(text);
}
