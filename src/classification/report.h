#pragma once

#include <QString>

struct CadenceStats;
struct Classification;

// The report of one source: the figures of both passes, the two list comparisons and, last, the
// verdict line. Lines are separated by CR LF; the text begins with an empty line and ends with
// the verdict, without a line break behind it.
QString reportText(
    const CadenceStats &first, const CadenceStats &second, const Classification &classification);
