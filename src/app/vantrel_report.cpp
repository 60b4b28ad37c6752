// The main window's report of a source, comparing its second pass with the first.

#include "vantrel.h"

#include "cadence/cadencestats.h"
#include "classification/report.h"

// Packs the second pass's values back into a CadenceStats, rebuilds the first pass's from the
// m_first members, and hands both to reportText with the run's classification. evaluatePullupLog
// must have stored pass 1 before, and m_run must hold a classification, as it is dereferenced
// unchecked.
QString Vantrel::buildReport(int secondLightAffinity01, int secondLightAffinity12,
    int secondLightAffinity23, int secondStrongAffinity01, int secondStrongAffinity12,
    int secondStrongAffinity23, int secondTelecine32, QStringList secondAffinity,
    QStringList secondBreaks, int secondLineCount, int secondFullLight, int secondFullStrong)
{
    // Most parameters are plain ints, so the compiler would not notice two swapped ones; their
    // order has to match the call in evaluatePullupLog.
    CadenceStats second;
    second.lightAffinity01 = secondLightAffinity01;
    second.lightAffinity12 = secondLightAffinity12;
    second.lightAffinity23 = secondLightAffinity23;
    second.strongAffinity01 = secondStrongAffinity01;
    second.strongAffinity12 = secondStrongAffinity12;
    second.strongAffinity23 = secondStrongAffinity23;
    second.telecine32 = secondTelecine32;
    second.affinity = std::move(secondAffinity);
    second.breaks = std::move(secondBreaks);
    second.lineCount = secondLineCount;
    second.fullLight = secondFullLight;
    second.fullStrong = secondFullStrong;

    // The run classified the source once, as its pass 2 ended
    return reportText(firstPassStats(), second, *m_run->result().classification);
}

// Valid only after evaluatePullupLog has run for pass 1 of the same source. lineCount is not kept
// from that pass and stays as CadenceStats sets it up.
CadenceStats Vantrel::firstPassStats() const
{
    CadenceStats first;
    first.lightAffinity01 = m_firstLightAffinity01;
    first.lightAffinity12 = m_firstLightAffinity12;
    first.lightAffinity23 = m_firstLightAffinity23;
    first.strongAffinity01 = m_firstStrongAffinity01;
    first.strongAffinity12 = m_firstStrongAffinity12;
    first.strongAffinity23 = m_firstStrongAffinity23;
    first.telecine32 = m_firstTelecine32;
    first.fullLight = m_firstFullLight;
    first.fullStrong = m_firstFullStrong;
    first.affinity = m_firstAffinity;
    first.breaks = m_firstBreaks;
    return first;
}
