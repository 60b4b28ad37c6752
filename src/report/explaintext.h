#pragma once

#include "insight/insight.h"

#include <QString>

// The insight for people, after the verdict: segments as a table with timecodes, field order,
// warnings and the suggested command: command where it is given (filled in for the source),
// else the FFmpeg command with SOURCE and OUTPUT in place of the paths
QString explainText(const QString &source, const QString &verdict, const Insight &insight,
    const QString &command = QString());
