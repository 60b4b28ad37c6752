#pragma once

#include "fix/fixchecks.h"
#include "fix/fixplan.h"
#include "fix/mediafacts.h"
#include "insight/insight.h"
#include "run/player.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class SourceAnalysis;

// How the progressive copies are made
struct FixSettings
{
    QString folder; // where the copies go
    QString output; // the copy's path, chosen by the user; empty: NAME.progressive.mkv in folder
    FixCodec codec = FixCodec::X264;
    bool anyway = false; // encode what rests on doubtful evidence too
    bool overwrite = false; // replace a copy that is there already
    FixBounds bounds;
};

// What became of one source's fix
struct FixOutcome
{
    enum class Status
    {
        Skipped, // nothing to undo: reason says why
        Refused, // nothing written: reason says why
        Failed, // nothing written: FFmpeg failed, or the copy could not be put in place
        Verified, // written, and every check holds
        NotVerified, // written, but a check fails: the checks say which
    };
    Status status = Status::Failed;
    QString source;
    QString output; // the copy's path, where it was (or was to be) written
    FixCodec codec = FixCodec::X264;
    FixChain chain; // what it was made with
    QString reason;
    QList<FixCheck> checks;
    double seconds = 0.0; // the encode's wall time
    double verifySeconds = 0.0; // the analysis of the copy's, with its probe

    bool written() const { return status == Status::Verified || status == Status::NotVerified; }
    // Nothing is owed: a copy verified, or none needed
    bool clean() const { return status == Status::Verified || status == Status::Skipped; }
};

// One source's fix: its probe, the encode of the whole source to a temporary name in the folder,
// the probe and the whole analysis of the copy (as vantrel-cli analyses a source), its checks,
// and the copy renamed into place at the end, verified or not. Whatever stops it before that
// end (a failure, abort(), the job's end) removes the temporary file.
class FixJob : public QObject
{
    Q_OBJECT

public:
    enum class Stage
    {
        Idle,
        ProbingSource,
        Encoding,
        ProbingCopy,
        Analysing,
        Done,
    };

    FixJob(const QString &source, const Insight &insight, const FixSettings &settings,
        const Player &player, QObject *parent = nullptr);
    ~FixJob() override;

    // Fixes the source; finished() follows, queued where nothing is to be encoded
    void start();
    // Writes nothing and says why; finished() follows, queued
    void refuse(const QString &reason);
    // Checks a copy made elsewhere as a fix's own would be checked, and writes nothing
    void verify(const QString &copy);
    // Stops whatever runs and removes the temporary file; no signal follows
    void abort();

    Stage stage() const { return m_stage; }
    const FixOutcome &outcome() const { return m_outcome; }

signals:
    // The encode's position, or the copy's analysis's, in seconds of a total (0: not known)
    void progressed(FixJob::Stage stage, double position, double total);
    void finished();

private:
    void run(const ToolCommand &command, void (FixJob::*ended)(int, QProcess::ExitStatus));
    void sourceProbed(int exitCode, QProcess::ExitStatus exitStatus);
    void encodeOutput();
    void encoded(int exitCode, QProcess::ExitStatus exitStatus);
    void copyProbed(int exitCode, QProcess::ExitStatus exitStatus);
    void analysed();
    void fail(const QString &reason);
    void finish(FixOutcome::Status status, const QString &reason = {});
    void removeTemporary();

    QString m_source;
    Insight m_insight;
    FixSettings m_settings;
    Player m_player;
    FixOutcome m_outcome;
    Stage m_stage = Stage::Idle;
    bool m_verifyOnly = false;
    QString m_copy; // what is probed and analysed: the temporary file, or the copy to verify
    QString m_temporary; // ours to remove until it is renamed
    QProcess *m_process = nullptr;
    QByteArray m_progressTail;
    QByteArray m_errors; // the last of FFmpeg's
    MediaFacts m_sourceFacts;
    std::unique_ptr<SourceAnalysis> m_analysis;
    QElapsedTimer m_timer;
};

// The copy's line of the default output: "fixed: PATH (verified)", "fixed: PATH (not verified:
// REASONS)", "not fixed: REASON"; empty for a source skipped
QString fixLineText(const FixOutcome &outcome);
// The "fix" object of a source's JSON
QJsonObject fixJson(const FixOutcome &outcome);
// The section of --explain, its lines indented by two blanks
QString fixExplainText(const FixOutcome &outcome);
