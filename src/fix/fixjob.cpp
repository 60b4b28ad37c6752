/*
 * Takes one source from decision to outcome by running external programs one at a time and letting
 * each one's end start the next step. The path is start(), sourceProbed(), encoded(), copyProbed()
 * and analysed(), and verify() joins it with a copy that exists already and skips the encode. The
 * steps share m_process, m_errors, m_timer and m_stage, so a step must be done with its process
 * before it calls run() again. Failures meet in fail(), which removes the temporary file before
 * finish() emits finished(). The functions at the end turn the outcome into a line, JSON and
 * explanatory text.
 */
#include "fixjob.h"

#include "run/fieldordercheck.h"
#include "run/sourceanalysis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// FFmpeg's errors come at the end of what it writes: a few lines are kept
constexpr qsizetype keptErrors = 16 * 1024;

// The last line FFmpeg wrote, or what a disk that is full means
QString ffmpegFailure(const QByteArray &errors, const QString &folder)
{
    // Searched for in all that was kept, not just the last line, because FFmpeg goes on writing
    // other errors after the disk has filled up.
    if (errors.contains("No space left on device"))
        return u"the disk is full (%1)"_s.arg(folder);
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    // Splitting an empty array gives one empty line, so the test of the last line is what catches
    // an FFmpeg that wrote nothing.
    return lines.isEmpty() || lines.last().isEmpty()
        ? u"ffmpeg failed"_s
        : u"ffmpeg failed: %1"_s.arg(QString::fromUtf8(lines.last().trimmed()));
}

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.elapsed()) / 1000.0;
}

// Renames the finished copy into place, over one that is there only when asked
bool putInPlace(const QString &from, const QString &to, bool overwrite)
{
    // QFile::rename() does not replace an existing file, so a file that appeared under this name
    // during the encode makes the rename fail and is left as it was.
    if (!overwrite)
        return QFile::rename(from, to);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Reached where the system's rename does not replace an existing file, as on Windows: the old
    // copy has to go before the new one can take its name.
    return QFile::remove(to) && QFile::rename(from, to);
}

} // namespace

FixJob::FixJob(const QString &source, const Insight &insight, const FixSettings &settings,
    const Player &player, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_insight(insight)
    , m_settings(settings)
    , m_player(player)
{
    // Filled in here so that an outcome refused or skipped before any program runs still names its
    // source, codec and output. A path in settings.output wins over the folder: without one,
    // film.ts gives film.progressive.mkv in settings.folder.
    m_outcome.source = source;
    m_outcome.codec = settings.codec;
    m_outcome.output
        = settings.output.isEmpty() ? fixOutputPath(source, settings.folder) : settings.output;
}

FixJob::~FixJob()
{
    abort();
}

void FixJob::start()
{
    const FixDecision decision = fixDecisionOf(m_insight, m_settings.anyway);
    m_outcome.chain = decision.chain;
    QString refusal = decision.reason;
    if (decision.kind == FixDecision::Kind::Encode) {
        const QFileInfo output(m_outcome.output);
        // Canonical paths see through links and relative names. A missing file has an empty one,
        // hence exists() first. This test comes before the overwrite test, so that overwriting
        // never extends to the source itself.
        if (output.exists()
            && output.canonicalFilePath() == QFileInfo(m_source).canonicalFilePath())
            refusal = u"the copy would be written over the source"_s;
        else if (output.exists() && !m_settings.overwrite)
            refusal = u"%1 is there already (--overwrite replaces it)"_s.arg(m_outcome.output);
    }
    // Two cases end here: a decision not to encode, with its own reason, and a decision to encode
    // that the output path stands against. Only the first can be a skip; the second is reported as
    // refused.
    if (decision.kind != FixDecision::Kind::Encode || !refusal.isEmpty()) {
        m_stage = Stage::Done;
        m_outcome.status = decision.kind == FixDecision::Kind::Skip ? FixOutcome::Status::Skipped
                                                                    : FixOutcome::Status::Refused;
        m_outcome.reason = refusal;
        // Queued, so that start() has returned before finished() arrives and the caller's code
        // after the call still runs first.
        QMetaObject::invokeMethod(this, &FixJob::finished, Qt::QueuedConnection);
        return;
    }
    m_stage = Stage::ProbingSource;
    run(mediaProbeCommand(ffmpegTool(u"ffprobe"_s), m_source), &FixJob::sourceProbed);
}

void FixJob::refuse(const QString &reason)
{
    m_stage = Stage::Done;
    m_outcome.status = FixOutcome::Status::Refused;
    m_outcome.reason = reason;
    QMetaObject::invokeMethod(this, &FixJob::finished, Qt::QueuedConnection);
}

void FixJob::verify(const QString &copy)
{
    m_verifyOnly = true;
    m_copy = copy;
    m_outcome.output = copy;
    // Held to what a fix of its own would be made with
    const FixDecision decision = fixDecisionOf(m_insight, true);
    // Doubts do not stop this decision, as anyway is true. Where it is still not to encode, for a
    // source already progressive for example, the suggestion's plain filter stands in, without
    // pieces.
    m_outcome.chain = decision.kind == FixDecision::Kind::Encode
        ? decision.chain
        : FixChain(m_insight.suggestion.filter);
    m_stage = Stage::ProbingSource;
    run(mediaProbeCommand(ffmpegTool(u"ffprobe"_s), m_source), &FixJob::sourceProbed);
}

void FixJob::abort()
{
    if (m_process) {
        // Disconnected first, so that stopping the process cannot call the step that waits for its
        // end and carry the job on.
        m_process->disconnect();
        stopPlayer(m_process);
    }
    if (m_analysis) {
        m_analysis->disconnect();
        m_analysis->abort();
        // Deleted later rather than at once, because abort() may be called from a slot that one of
        // the analysis's own signals has reached.
        m_analysis.release()->deleteLater();
    }
    removeTemporary();
    // A job that is done keeps its stage, so the destructor's call or a late abort() does not make
    // it look unstarted.
    if (m_stage != Stage::Done)
        m_stage = Stage::Idle;
}

// Starts the one process of the current step; ended is called when it finishes, whatever its exit
// code. Callers set m_stage first. A missing program ends the job through fail() before run()
// returns, so finished() may already have been emitted by then.
void FixJob::run(const ToolCommand &command, void (FixJob::*ended)(int, QProcess::ExitStatus))
{
    if (command.program.isEmpty()) {
        fail(u"FFmpeg is not found (ffmpeg and ffprobe on PATH)"_s);
        return;
    }
    m_errors.clear();
    m_process = new QProcess(this);
    makeChildOfThisProgram(*m_process);
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        // Only the tail is kept, so a source that makes FFmpeg complain at every frame does not
        // fill the memory.
        if (m_errors.size() > keptErrors)
            m_errors = m_errors.last(keptErrors);
    });
    connect(m_process, &QProcess::finished, this, ended);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that never started emits no finished(), so the job has to end here. Other
        // errors, such as a crash, are followed by finished(), and the step's exit status test
        // deals with them.
        if (error == QProcess::FailedToStart)
            fail(u"%1 cannot be started: %2"_s.arg(m_process->program(), m_process->errorString()));
    });
    m_process->start(command.program, command.arguments);
}

void FixJob::sourceProbed(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QByteArray output = m_process->readAllStandardOutput();
    stopPlayer(m_process);
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        fail(u"ffprobe cannot read the source: %1"_s.arg(QString::fromUtf8(m_errors.trimmed())));
        return;
    }
    m_sourceFacts = mediaFactsOf(output);
    if (!m_sourceFacts.video()) {
        fail(u"the source has no video stream that ffprobe can read"_s);
        return;
    }
    if (m_verifyOnly) {
        m_stage = Stage::ProbingCopy;
        m_timer.start();
        run(mediaProbeCommand(ffmpegTool(u"ffprobe"_s), m_copy), &FixJob::copyProbed);
        return;
    }
    const QFileInfo copy(m_outcome.output);
    const QString name = copy.completeBaseName();
    // Made in the output's own folder, so that the last step is a rename within one file system
    // and not a second copy of the data. For film.progressive.mkv the name is
    // .film.progressive.XXXXXX.mkv, with the X's replaced by a unique part.
    QTemporaryFile temporary(QDir(copy.absolutePath()).filePath(u".%1.XXXXXX.mkv"_s.arg(name)));
    // The object goes out of scope when this method returns, while FFmpeg is still writing:
    // automatic removal would take the file away under it.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        fail(u"the copy cannot be written in %1: %2"_s.arg(
            QDir::toNativeSeparators(copy.absolutePath()), temporary.errorString()));
        return;
    }
    // From here on fail() and abort() remove the file, since removeTemporary() goes by this name.
    m_temporary = temporary.fileName();
    // A copy is read as any file is, not as a private temporary one
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    m_copy = m_temporary;
    // The file exists now but is empty; FFmpeg opens it again by name, and the -y in its arguments
    // lets it write over it.
    temporary.close();

    m_stage = Stage::Encoding;
    m_progressTail.clear();
    m_timer.start();
    run({ffmpegTool(u"ffmpeg"_s),
            fixArguments(
                m_source, m_temporary, m_outcome.chain.filter, m_settings.codec, m_sourceFacts)},
        &FixJob::encoded);
    // run() may have ended the job already and left no process. Connecting after the start loses
    // nothing, as output is announced from the event loop and encodeOutput() reads all that is
    // waiting.
    if (m_process)
        connect(m_process, &QProcess::readyReadStandardOutput, this, &FixJob::encodeOutput);
}

// FFmpeg's -progress lines, key=value, a block of them ending in "progress=continue"
void FixJob::encodeOutput()
{
    // A read can end in the middle of a line: "out_time_us=25" may come first and "00000" with its
    // line end later. Only text up to the last line end is parsed, and the rest waits for the next
    // read.
    m_progressTail += m_process->readAllStandardOutput();
    const qsizetype end = m_progressTail.lastIndexOf('\n');
    if (end < 0)
        return;
    std::optional<double> position;
    for (const QByteArray &line : m_progressTail.first(end).split('\n')) {
        if (line.startsWith("out_time_us=")) {
            bool ok = false;
            const qint64 us = line.sliced(12).trimmed().toLongLong(&ok);
            // A value that is no number or is negative is passed over. 2500000 gives 2.5 seconds,
            // and of several positions in one read only the last is reported.
            if (ok && us >= 0)
                position = double(us) / 1e6;
        }
    }
    m_progressTail.remove(0, end + 1);
    if (position)
        emit progressed(Stage::Encoding, *position, m_sourceFacts.videoDuration());
}

void FixJob::encoded(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Picks up what was written after the last readyReadStandardError, where the line that
    // explains a failure often is.
    m_errors += m_process->readAllStandardError();
    stopPlayer(m_process);
    m_outcome.seconds = secondsSince(m_timer);
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        fail(ffmpegFailure(
            m_errors, QDir::toNativeSeparators(QFileInfo(m_outcome.output).absolutePath())));
        return;
    }
    m_stage = Stage::ProbingCopy;
    // Started again, so that verifySeconds covers the copy's probe and analysis but not the
    // encode, whose time is already taken.
    m_timer.start();
    run(mediaProbeCommand(ffmpegTool(u"ffprobe"_s), m_copy), &FixJob::copyProbed);
}

void FixJob::copyProbed(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QByteArray output = m_process->readAllStandardOutput();
    stopPlayer(m_process);
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        fail(u"ffprobe cannot read the copy: %1"_s.arg(QString::fromUtf8(m_errors.trimmed())));
        return;
    }
    const MediaFacts copyFacts = mediaFactsOf(output);
    m_stage = Stage::Analysing;
    // The whole copy, as vantrel-cli analyses a source: both passes at once
    m_analysis = std::make_unique<SourceAnalysis>(m_copy, 100.0, m_player);
    m_analysis->setPassOrder(SourceAnalysis::PassOrder::Together);
    const double total = copyFacts.videoDuration();
    connect(m_analysis.get(), &SourceAnalysis::positionChanged, this,
        [this, total](int pass, const QString &position) {
            // Progress follows pass 1 alone: the two passes run together, and mixing their
            // positions would make it jump back and forth.
            if (pass == 1)
                emit progressed(Stage::Analysing, position.toDouble(), total);
        });
    connect(
        m_analysis.get(), &SourceAnalysis::finished, this,
        [this, copyFacts] {
            m_outcome.checks.clear();
            const SourceResult &result = m_analysis->result();
            const FixExpectation expected
                = fixExpectationOf(m_insight, m_sourceFacts, m_outcome.chain, m_settings.bounds);
            if (result.insight) {
                m_outcome.checks
                    = fixChecksOf(expected, *result.insight, copyFacts, m_settings.bounds);
            } else {
                // A copy that cannot be analysed counts as a failed check, not as a failed job: it
                // is still put in place and reported as not verified.
                m_outcome.checks.append({u"answer"_s, false,
                    u"the copy cannot be analysed: %1"_s.arg(result.error), {}});
            }
            analysed();
        },
        Qt::QueuedConnection);
    m_analysis->analyse();
}

void FixJob::analysed()
{
    m_analysis.release()->deleteLater();
    m_outcome.verifySeconds = secondsSince(m_timer);
    const bool verified = std::all_of(m_outcome.checks.cbegin(), m_outcome.checks.cend(),
        [](const FixCheck &check) { return check.passed; });
    if (!m_verifyOnly) {
        // Done whether or not the checks hold. If it fails, m_temporary is still set and fail()
        // removes the file.
        if (!putInPlace(m_temporary, m_outcome.output, m_settings.overwrite)) {
            fail(u"the copy cannot be renamed to %1"_s.arg(m_outcome.output));
            return;
        }
        // The file now belongs to the user under its final name, so a later abort() or the
        // destructor has nothing left to remove.
        m_temporary.clear();
    }
    finish(verified ? FixOutcome::Status::Verified : FixOutcome::Status::NotVerified);
}

void FixJob::fail(const QString &reason)
{
    if (m_process) {
        m_process->disconnect();
        stopPlayer(m_process);
    }
    removeTemporary();
    finish(FixOutcome::Status::Failed, reason);
}

// The outcome is complete before the signal goes out, as slots connected directly run inside this
// emit and read it. Nothing here is queued, unlike in start() and refuse().
void FixJob::finish(FixOutcome::Status status, const QString &reason)
{
    m_stage = Stage::Done;
    m_outcome.status = status;
    m_outcome.reason = reason;
    emit finished();
}

void FixJob::removeTemporary()
{
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}

QString fixLineText(const FixOutcome &outcome)
{
    switch (outcome.status) {
    case FixOutcome::Status::Skipped:
        return QString();
    case FixOutcome::Status::Refused:
    case FixOutcome::Status::Failed:
        return u"not fixed: %1"_s.arg(outcome.reason);
    case FixOutcome::Status::Verified:
        return u"fixed: %1 (verified)"_s.arg(outcome.output);
    case FixOutcome::Status::NotVerified:
        break;
    }
    QStringList failed;
    for (const FixCheck &check : outcome.checks) {
        if (!check.passed)
            failed.append(check.text);
    }
    // Both texts go in with one arg() call, so a "%2" within the path is not taken for a
    // placeholder.
    return u"fixed: %1 (not verified: %2)"_s.arg(outcome.output, failed.join(u"; "_s));
}

QJsonObject fixJson(const FixOutcome &outcome)
{
    QJsonObject fix;
    if (outcome.status == FixOutcome::Status::Skipped) {
        fix.insert(u"skipped"_s, outcome.reason);
        return fix;
    }
    if (outcome.status == FixOutcome::Status::Refused) {
        fix.insert(u"refused"_s, outcome.reason);
        return fix;
    }
    fix.insert(u"output"_s, outcome.output);
    fix.insert(u"codec"_s, fixCodecName(outcome.codec));
    fix.insert(u"filter"_s, outcome.chain.filter);
    if (!outcome.chain.pieces.isEmpty()) {
        QJsonArray pieces;
        for (const FixPiece &piece : outcome.chain.pieces) {
            QJsonObject object {{u"firstFrame"_s, piece.firstFrame}, {u"filter"_s, piece.filter}};
            // The last piece runs to the end of the source and has endFrame -1, which is written
            // as null. A piece from frame 0 up to 1200 has endFrame 1200, the first frame of the
            // next one.
            object.insert(u"endFrame"_s,
                piece.endFrame >= 0 ? QJsonValue(piece.endFrame) : QJsonValue(QJsonValue::Null));
            pieces.append(object);
        }
        fix.insert(u"pieces"_s, pieces);
    }
    fix.insert(u"verified"_s, outcome.status == FixOutcome::Status::Verified);
    if (outcome.status == FixOutcome::Status::Failed)
        fix.insert(u"error"_s, outcome.reason);
    QJsonArray checks;
    for (const FixCheck &check : outcome.checks) {
        // Starts from the check's own figures; the three keys inserted after them replace any
        // figure of the same name.
        QJsonObject object = check.figures;
        object.insert(u"name"_s, check.name);
        object.insert(u"passed"_s, check.passed);
        object.insert(u"text"_s, check.text);
        checks.append(object);
    }
    fix.insert(u"checks"_s, checks);
    fix.insert(u"seconds"_s, outcome.seconds);
    fix.insert(u"verifySeconds"_s, outcome.verifySeconds);
    return fix;
}

QString fixExplainText(const FixOutcome &outcome)
{
    QString text = u"  fix: "_s;
    switch (outcome.status) {
    case FixOutcome::Status::Skipped:
        return text + u"skipped, "_s + outcome.reason + u'\n';
    case FixOutcome::Status::Refused:
        return text + u"refused, "_s + outcome.reason + u'\n';
    case FixOutcome::Status::Failed:
        return text + u"failed, "_s + outcome.reason + u'\n';
    case FixOutcome::Status::Verified:
        text += u"%1 (verified)"_s.arg(outcome.output);
        break;
    case FixOutcome::Status::NotVerified:
        text += u"%1 (not verified)"_s.arg(outcome.output);
        break;
    }
    // Reached only by copies that were written. Times have one decimal, so 12.34 seconds reads
    // 12.3.
    text += u"\n    made with %1 through %2 in %3 s, checked in %4 s\n"_s.arg(
        fixCodecName(outcome.codec), outcome.chain.filter, QString::number(outcome.seconds, 'f', 1),
        QString::number(outcome.verifySeconds, 'f', 1));
    for (const FixCheck &check : outcome.checks)
        text += u"    %1 %2: %3\n"_s.arg(
            check.passed ? u"ok  "_s : u"FAIL"_s, check.name, check.text);
    return text;
}
