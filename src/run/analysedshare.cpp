/*
 * Condenses what a run was asked for and what it read of a source into two plain records, without
 * state or processes, falling back from one reading to another where the preferred one is missing.
 */
#include "analysedshare.h"

#include "playercommand.h"

AnalysedShare analysedShareOf(double percent, double length, const QList<TimeSpan> &spread)
{
    AnalysedShare share;
    // A negative or NaN length fails this comparison too and becomes 0, unknown.
    share.duration = length > 0.0 ? length : 0.0;
    if (!spread.isEmpty()) {
        share.kind = AnalysedShare::Kind::Ranges;
        share.ranges = spread;
    } else if (const std::optional<int> end = endPosition(percent, length)) {
        share.kind = AnalysedShare::Kind::Start;
        share.ranges = {{0.0, double(*end)}};
    }
    // With neither ranges nor an end, kind and ranges keep their defaults.
    return share;
}

SourceFacts sourceFactsOf(const SourceReadings &readings)
{
    SourceFacts facts;
    facts.duration = readings.length > 0.0 ? readings.length : readings.stream.duration;
    facts.codec = readings.stream.codec.isEmpty() ? QString::fromUtf8(readings.indexCodec)
                                                  : readings.stream.codec;
    // A default QSize is -1 x -1, hence invalid; 0 x 0 would count as valid and be kept.
    facts.size = readings.stream.size.isValid() ? readings.stream.size : readings.picture;
    facts.declaredRate = readings.playerRate > 0.0 ? readings.playerRate : readings.stream.rate;
    facts.declaredFieldOrder = readings.declared;
    return facts;
}
