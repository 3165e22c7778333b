#pragma once
// The report's paper: the setting "ReportPaper" ("A4" or "Letter"), and
// without it the paper of the user's locale (LC_PAPER).

#include <QString>

class TRfConfiguration;

enum class TReportPaper { rpA4, rpLetter };

// "A4" or "Letter", any letter case; false for anything else.
bool ParseReportPaper(const QString& text, TReportPaper& paper);
QString ReportPaperName(TReportPaper paper);

// Letter for the territories that use it (US, Canada, Mexico, the
// Philippines and a few of Central and South America), A4 for every other
// locale name such as "de_DE.UTF-8", and for "C" and "POSIX".
TReportPaper PaperForLocaleName(const QString& localeName);
// The paper of LC_ALL, else LC_PAPER, else LANG, as the C library picks it.
TReportPaper LocalePaper();

// The stored "ReportPaper" when it names a paper, else LocalePaper().
TReportPaper ReportPaperSetting(const TRfConfiguration& settings);
// The same from the program's settings store, the locale's without one.
TReportPaper CurrentReportPaper();
