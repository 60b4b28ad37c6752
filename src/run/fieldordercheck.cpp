#include "fieldordercheck.h"

#include "run/player.h"
#include "run/playerwatchdog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString tool(const QString &name)
{
#ifdef Q_OS_WIN
    // The release ships ffprobe.exe and ffmpeg.exe beside the programs; they win over PATH's
    const QString beside
        = QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
    if (!beside.isEmpty())
        return beside;
#endif
    return QStandardPaths::findExecutable(name);
}

// ffprobe's field order is a line, the key frames' flags a line each (a few thousand for hours
// of video): far below this
constexpr qsizetype maxProbeOutput = 16 * 1024 * 1024;
// idet's counts come in the last lines of its standard error, after its progress lines
constexpr qsizetype keptErrorOutput = 64 * 1024;
// A call a frame: 20 hours at 60 frames a second
constexpr int maxIdetFrames = 20 * 3600 * 60;

} // namespace

std::chrono::milliseconds fieldOrderGrace(std::chrono::milliseconds passes)
{
    std::chrono::milliseconds grace = qMax(passes, std::chrono::milliseconds(10000));
    const std::chrono::milliseconds stall = PlayerWatchdog::stallTimeout();
    if (stall.count() > 0)
        grace = qMin(grace, stall);
    return grace;
}

FieldOrderCheck::FieldOrderCheck(QObject *parent)
    : QObject(parent)
{ }

FieldOrderCheck::~FieldOrderCheck()
{
    abort();
}

bool FieldOrderCheck::toolsFound()
{
    return !tool(u"ffprobe"_s).isEmpty() && !tool(u"ffmpeg"_s).isEmpty();
}

void FieldOrderCheck::start(const QString &source, std::optional<int> endSeconds)
{
    abort();
    m_evidence = FieldOrderEvidence();
    m_done = false;
    m_steps.clear();
    m_next = 0;
    const QString ffprobe = tool(u"ffprobe"_s);
    const QString ffmpeg = tool(u"ffmpeg"_s);
    if (!ffprobe.isEmpty() && !ffmpeg.isEmpty()) {
        m_steps = {
            {Step::DeclaredOrder, fieldOrderProbeCommand(ffprobe, source)},
            {Step::KeyFrameFlags, keyFrameFlagsCommand(ffprobe, source, endSeconds)},
            {Step::Idet, idetCommand(ffmpeg, source, endSeconds)},
        };
    }
    // From the event loop, so that whoever started the check is never re-entered
    QTimer::singleShot(0, this, &FieldOrderCheck::runNext);
}

void FieldOrderCheck::abort()
{
    stopProcessGroup(m_process);
    m_steps.clear();
}

void FieldOrderCheck::runNext()
{
    if (m_next >= m_steps.size()) {
        m_done = true;
        emit finished();
        return;
    }
    stopProcessGroup(m_process);
    m_output.clear();
    m_errors.clear();
    m_process = new QProcess(this);
    connect(m_process, &QProcess::finished, this, &FieldOrderCheck::toolFinished);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &FieldOrderCheck::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &FieldOrderCheck::readErrors);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // What a tool that cannot be started would have told stays unknown
        ++m_next;
        QTimer::singleShot(0, this, &FieldOrderCheck::runNext);
    });
    makeChildOfThisProgram(*m_process, ProcessGroup::Own);
    const ToolCommand &command = m_steps.at(m_next).second;
    m_process->start(command.program, command.arguments, QIODevice::ReadOnly);
}

// Read as it comes: a frame's calls as it is filtered, a byte a frame; the probes' lines up to
// their bound
void FieldOrderCheck::readOutput()
{
    const QByteArray chunk = m_process->readAllStandardOutput();
    if (m_steps.at(m_next).first == Step::Idet) {
        m_evidence.idetFrames.feed(chunk);
        if (m_evidence.idetFrames.count() <= maxIdetFrames)
            return;
    } else if (m_output.size() + chunk.size() <= maxProbeOutput) {
        m_output.append(chunk);
        return;
    }
    // A tool that writes on and on is no tool that answers: stopped, and said so
    m_evidence.stopped = QFileInfo(m_steps.at(m_next).second.program).fileName();
    if (m_steps.at(m_next).first == Step::Idet)
        m_evidence.idetFrames = IdetFrames();
    m_output.clear();
    m_steps.resize(m_next + 1);
    killProcessGroup(*m_process);
}

void FieldOrderCheck::readErrors()
{
    m_errors.append(m_process->readAllStandardError());
    if (m_errors.size() > 2 * keptErrorOutput)
        m_errors = m_errors.last(keptErrorOutput);
}

void FieldOrderCheck::toolFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    readOutput();
    readErrors();
    const Step step = m_steps.at(m_next).first;
    ++m_next;
    const bool ended = exitStatus == QProcess::NormalExit && exitCode == 0;
    switch (step) {
    case Step::DeclaredOrder:
        if (ended)
            m_evidence.declared = declaredFieldOrderOf(m_output);
        break;
    case Step::KeyFrameFlags:
        if (ended)
            m_evidence.keyFrameFlags = keyFrameFlagsOf(m_output);
        break;
    case Step::Idet:
        // Its counts come on standard error, at its end; what FFmpeg could not read has none
        if (m_evidence.stopped.isEmpty()) {
            m_evidence.idet = idetSummaryOf(m_errors);
            m_evidence.idetFrames.finish();
        }
        break;
    }
    runNext();
}
