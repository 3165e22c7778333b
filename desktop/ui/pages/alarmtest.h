#pragma once
// A test alarm through the logging service, with the outcome shown to the
// operator: what the service said it did, or why nothing was sent.
#include <QString>

// Returns true when the service took the test; the box says what came of it.
bool SendTestAlarmAndReport(const QString& addresses);
