#pragma once

#include "run/player.h"
#include "run/sourceanalysis.h"

#include <QString>

namespace TestSupport {

// Runs one source's analysis to its end (its probe first below 100 %), its passes in the order
// given, each player with the decoder threads given (0: as SourceAnalysis chooses); a result
// with the error "timed out" when it takes longer than timeoutMs
SourceResult analyseSource(const QString &source, double percent, const Player &player,
    SourceAnalysis::PassOrder order, int timeoutMs = 60000);

// Everything a run tells of a source: its log as the window writes it, the elapsed times masked,
// then its object as --json --window-figures writes it
QString everythingTold(const SourceResult &result);

} // namespace TestSupport
