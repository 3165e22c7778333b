#pragma once
// What a change of a hive did, value by value, as audit entries.
#include <vector>

#include "platform/auditlog.h"
#include "platform/hivestore.h"

// The hives whose changes are recorded: the machine settings and the
// component registrations. A user's own preferences are not.
bool HiveAudited(THive hive);

// One entry for each value added, changed or removed between `before` and
// `after` (a removed key removes every value below it). Protected values
// ("X-PASS:" text) are recorded without their contents.
std::vector<TAuditEntry> DiffHive(THive hive, const TRegNode& before, const TRegNode& after);
