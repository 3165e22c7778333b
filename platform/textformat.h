#pragma once
// printf-style text and number conversions with Windows' formatting rules,
// always with "." as the decimal separator.
#include <QString>
#include <QVariantList>

// Specifiers: "%" [index ":"] ["-"] [width] ["." precision] type, with types
// d u x (integers; precision = minimum digits, zero padded), f e g n (floats;
// precision = decimals, or significant digits for g/e), s (precision = most
// characters) and "%%". Width and precision may be "*" (taken from the args).
// A malformed specifier is copied as it stands; a missing argument prints as
// nothing, so a bad format never loses the rest of the text.
QString Format(const QString& fmt, const QVariantList& args);

// General form: shortest text with up to 15 significant digits; exponent form
// ("1E20", "1.5E-7") only for very large or very small magnitudes.
QString FloatToStr(double v);
QString FloatToStrPrec(double v, int precision);

// Accepts "." or "," as the decimal separator, surrounding blanks and an
// exponent; no thousands separators, no "inf"/"nan".
bool TryStrToFloat(const QString& s, double& out);
double StrToFloatDef(const QString& s, double def);
