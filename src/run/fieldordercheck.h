#pragma once

#include "insight/fieldorder.h"
#include "insight/idetframes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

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
};

// Runs ffprobe and FFmpeg's idet over a source, one process after the other, and gathers what
// they tell. FFmpeg is optional: where it is not on PATH the evidence stays empty, and nothing
// fails.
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

    std::vector<std::pair<Step, ToolCommand>> m_steps;
    size_t m_next = 0;
    QProcess *m_process = nullptr;
    FieldOrderEvidence m_evidence;
    bool m_done = false;
};
