#pragma once

#include "run/runnote.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

// A note of a run in a sentence, such as "pass 1: the seam at frame 6912 did not line up"
QString runNoteText(const RunNote &note);
QStringList runNoteTexts(const QList<RunNote> &notes);
QJsonArray runNotesJson(const QList<RunNote> &notes);
