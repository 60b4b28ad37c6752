#pragma once

#include "insight/insight.h"

#include <QString>

// The answer in a few words, as every front end leads with it: "interlaced, top-first",
// "telecine, 3:2, top-first", "progressive", "interlaced, bottom-first (doubtful)", and where
// the order changes "interlaced, top-first, bottom-first from 00:12:03"
QString answerText(const Answer &answer);
