/*
 * Chooses between A4 and Letter. A recognised ReportPaper setting wins; otherwise the locale
 * environment decides, with A4 as the fallback.
 */
#include "desktop/reports/reportpaper.h"

#include <QStringList>

#include "common/sondelsettings.h"

// The match ignores case; on failure paper is left untouched.
bool ParseReportPaper(const QString& text, TReportPaper& paper) {
  if (text.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0) {
    paper = TReportPaper::rpA4;
    return true;
  }
  if (text.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0) {
    paper = TReportPaper::rpLetter;
    return true;
  }
  return false;
}

QString ReportPaperName(TReportPaper paper) {
  return paper == TReportPaper::rpA4 ? QStringLiteral("A4") : QStringLiteral("Letter");
}

TReportPaper PaperForLocaleName(const QString& localeName) {
  // The C library's paper tables give Letter to these territories only.
  static const QStringList kLetter = {
      QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("MX"), QStringLiteral("PH"), QStringLiteral("PR"),
      QStringLiteral("CL"), QStringLiteral("CO"), QStringLiteral("CR"), QStringLiteral("GT"), QStringLiteral("NI"),
      QStringLiteral("PA"), QStringLiteral("SV"), QStringLiteral("VE"), QStringLiteral("DO")};
  // language[_TERRITORY][.codeset][@modifier]
  QString name = localeName.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
  // "en_US.UTF-8@euro" is cut to "en_US", whose territory "US" gives Letter.
  const qsizetype underscore = name.indexOf(QLatin1Char('_'));
  // A name without a territory, such as C or POSIX, gives A4.
  if (underscore < 0) return TReportPaper::rpA4;
  return kLetter.contains(name.mid(underscore + 1).toUpper()) ? TReportPaper::rpLetter : TReportPaper::rpA4;
}

TReportPaper LocalePaper() {
  // The first non-empty variable wins, LC_ALL before LC_PAPER before LANG, following the C
  // library's precedence.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return PaperForLocaleName(value);
  }
  return TReportPaper::rpA4;
}

// An empty or unknown setting falls back to the locale.
TReportPaper ReportPaperSetting(const TRfConfiguration& settings) {
  TReportPaper paper;
  return ParseReportPaper(settings.ReportPaper(), paper) ? paper : LocalePaper();
}

// Without a settings object only the locale decides.
TReportPaper CurrentReportPaper() { return gSondelSettings ? ReportPaperSetting(*gSondelSettings) : LocalePaper(); }
