/*
 * Gathers a finished run's readings into the inputs of the insight, and words the note on FFmpeg's
 * evidence. Both functions take evidence that may be null: the inputs drawn from it then keep
 * their defaults, and the note is left to the reason given.
 */
#include "insightinputs.h"

#include "run/analysedshare.h"
#include "run/runlog.h"

InsightInputs insightInputsOf(const GatheredRun &run)
{
    InsightInputs inputs;
    inputs.fps = run.fps;
    if (run.evidence) {
        inputs.declared = run.evidence->declared;
        inputs.idet = run.evidence->idet;
        inputs.idetFrames = run.evidence->idetFrames;
        inputs.keyFrameFlags = run.evidence->keyFrameFlags;
        inputs.scaledIdet = run.evidence->scaledIdet;
    }
    inputs.verdict = run.verdict;
    inputs.notes = run.notes;
    inputs.share = analysedShareOf(run.percent, run.length, run.spread);
    // sourceFactsOf gets its own set of readings, so the declared order goes to it as well as to
    // the inputs.
    SourceReadings readings;
    readings.length = run.length;
    readings.indexCodec = run.indexCodec;
    readings.picture = run.picture;
    readings.playerRate = run.fps;
    if (run.evidence) {
        readings.stream = run.evidence->stream;
        readings.declared = run.evidence->declared;
    }
    inputs.source = sourceFactsOf(readings);
    inputs.playersPaired = run.playersPaired;
    return inputs;
}

QString fieldOrderEvidenceNote(const FieldOrderEvidence *evidence, const QString &missing)
{
    // The reason for missing evidence wins over a stopped tool.
    if (!missing.isEmpty())
        return missing;
    if (evidence && !evidence->stopped.isEmpty())
        return RunLog::toolStopped(evidence->stopped);
    return {};
}
