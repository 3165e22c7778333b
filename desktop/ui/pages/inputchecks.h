#pragma once
// Checks of what the operator types, each answering why a value is refused.
#include <QString>

// "name@host.domain" (or "name@host"): what the mail server can deliver to.
bool IsEmailAddress(const QString& text);

// The alarm limits of one measured value as typed. Both fields empty or equal
// switch the alarm off; otherwise both must be numbers within [minimum, maximum]
// (no bounds when bounded is false) and low below high. On a refusal, field
// is 0 for the low field, 1 for the high one, and error says why.
bool CheckLimitPair(const QString& low, const QString& high, bool bounded, double minimum, double maximum,
                    QString* error = nullptr, int* field = nullptr);
