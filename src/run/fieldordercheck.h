#pragma once

#include "insight/fieldorder.h"
#include "insight/idetframes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// What FFmpeg tells of a source's fields, for its insight: the order its header declares and
// the flags of its key frames (ffprobe), and the order its content shows (the idet filter).
struct FieldOrderEvidence
{
    std::optional<FieldOrder> declared;
    std::optional<IdetSummary> idet; // none without FFmpeg
    IdetFrames idetFrames; // idet's call on each frame; empty without FFmpeg
    QList<FieldOrder> keyFrameFlags;
    QString stopped; // the tool that wrote past its bound and was stopped, and why
};

// How long FFmpeg's look may go on once the passes have taken passes: as long again (it decodes
// the share once, they decoded it twice), at least 10 s, and no longer than the stall timeout
// where one is set. A tool that sleeps for ever is given up on, the longer the source the later.
std::chrono::milliseconds fieldOrderGrace(std::chrono::milliseconds passes);

// Runs ffprobe and FFmpeg's idet over a source, one process after the other, and gathers what
// they tell. FFmpeg is optional: where it is not on PATH the evidence stays empty, and nothing
// fails. Each tool runs in a process group of its own, which abort() ends whole (a wrapper's
// children too), and what it writes is read with a bound: the few lines that are needed, idet's
// call on each frame, and the end of its standard error, which holds its counts. A tool that
// writes more is stopped, and the evidence says so.
class FieldOrderCheck : public QObject
{
    Q_OBJECT

public:
    explicit FieldOrderCheck(QObject *parent = nullptr);
    ~FieldOrderCheck() override;

    // Whether ffprobe and ffmpeg are both found on PATH
    static bool toolsFound();

    // endSeconds: where the passes stop, if they stop before the end. finished() follows, at
    // once without FFmpeg.
    void start(const QString &source, std::optional<int> endSeconds);
    // Kills a tool that still runs; no signal follows.
    void abort();

    bool isDone() const { return m_done; }
    const FieldOrderEvidence &evidence() const { return m_evidence; }

signals:
    void finished();

private:
    enum class Step
    {
        DeclaredOrder,
        KeyFrameFlags,
        Idet,
    };

    void runNext();
    void toolFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readOutput();
    void readErrors();

    std::vector<std::pair<Step, ToolCommand>> m_steps;
    size_t m_next = 0;
    QProcess *m_process = nullptr;
    QByteArray m_output; // the tool's standard output, up to its bound
    QByteArray m_errors; // the end of its standard error
    FieldOrderEvidence m_evidence;
    bool m_done = false;
};
