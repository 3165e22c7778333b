/*
 * A fixed-height frame stacking a caption label, a progress bar with its own text hidden, and a
 * percentage label; the accessors read and write these child widgets directly. SetPosition and
 * ShowState clamp the position into the bar's range and then rewrite the percentage label.
 * SetCaption, SetMin and SetMax leave that label as it was until the next of those two calls.
 */
#include "nvlib/widgets/nvprogress.h"

#include "platform/textformat.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TNVProgressBar::TNVProgressBar(QWidget* parent) : QFrame(parent) {
  setFixedHeight(66);
  setMinimumWidth(100);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);

  lblCaption = new QLabel(QStringLiteral("Ready..."), this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  pbProgressBar = new QProgressBar(this);
  pbProgressBar->setObjectName(QStringLiteral("pbProgressBar"));
  // The bar's own text is hidden because lblPercentage shows the figure below it.
  pbProgressBar->setTextVisible(false);
  pbProgressBar->setRange(0, 100);
  pbProgressBar->setValue(0);
  lblPercentage = new QLabel(QStringLiteral("0 %"), this);
  lblPercentage->setObjectName(QStringLiteral("lblPercentage"));
  lblPercentage->setAlignment(Qt::AlignCenter);

  layout->addWidget(lblCaption);
  layout->addWidget(pbProgressBar);
  layout->addWidget(lblPercentage);
}

QString TNVProgressBar::Caption() const { return lblCaption->text(); }

void TNVProgressBar::SetCaption(const QString& text) { lblCaption->setText(text); }

int TNVProgressBar::Min() const { return pbProgressBar->minimum(); }

void TNVProgressBar::SetMin(int value) { pbProgressBar->setMinimum(value); }

int TNVProgressBar::Max() const { return pbProgressBar->maximum(); }

void TNVProgressBar::SetMax(int value) { pbProgressBar->setMaximum(value); }

int TNVProgressBar::Position() const { return pbProgressBar->value(); }

void TNVProgressBar::SetPosition(int value) {
  // Out-of-range positions are clamped rather than ignored.
  pbProgressBar->setValue(qBound(pbProgressBar->minimum(), value, pbProgressBar->maximum()));
  ShowPercentage();
}

void TNVProgressBar::ShowState(const QString& caption, int min, int max, int position) {
  lblCaption->setText(caption);
  // The range is set before the value, so the position is clamped against the new bounds, not the
  // old ones.
  pbProgressBar->setRange(min, max);
  pbProgressBar->setValue(qBound(min, position, max));
  ShowPercentage();
}

void TNVProgressBar::ShowPercentage() {
  const int max = pbProgressBar->maximum();
  // No maximum yet: nothing sensible to divide by.
  const double percent = max != 0 ? pbProgressBar->value() * 100.0 / max : 0.0;
  lblPercentage->setText(Format(QStringLiteral("%3.0f %%"), QVariantList{percent}));
}
