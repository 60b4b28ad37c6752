#include "fieldordercheck.h"

#include "run/player.h"

#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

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
    stopPlayer(m_process);
    m_steps.clear();
}

void FieldOrderCheck::runNext()
{
    if (m_next >= m_steps.size()) {
        m_done = true;
        emit finished();
        return;
    }
    stopPlayer(m_process);
    m_process = new QProcess(this);
    connect(m_process, &QProcess::finished, this, &FieldOrderCheck::toolFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // What a tool that cannot be started would have told stays unknown
        ++m_next;
        QTimer::singleShot(0, this, &FieldOrderCheck::runNext);
    });
    makeChildOfThisProgram(*m_process);
    if (m_steps.at(m_next).first == Step::Idet) {
        // A frame's calls come as it is filtered: read as they come, kept a byte a frame
        connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { m_evidence.idetFrames.feed(m_process->readAllStandardOutput()); });
    }
    const ToolCommand &command = m_steps.at(m_next).second;
    m_process->start(command.program, command.arguments, QIODevice::ReadOnly);
}

void FieldOrderCheck::toolFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const Step step = m_steps.at(m_next).first;
    ++m_next;
    const bool ended = exitStatus == QProcess::NormalExit && exitCode == 0;
    switch (step) {
    case Step::DeclaredOrder:
        if (ended)
            m_evidence.declared = declaredFieldOrderOf(m_process->readAllStandardOutput());
        break;
    case Step::KeyFrameFlags:
        if (ended)
            m_evidence.keyFrameFlags = keyFrameFlagsOf(m_process->readAllStandardOutput());
        break;
    case Step::Idet:
        // Its counts come on standard error, at its end; what FFmpeg could not read has none
        m_evidence.idet = idetSummaryOf(m_process->readAllStandardError());
        m_evidence.idetFrames.feed(m_process->readAllStandardOutput());
        m_evidence.idetFrames.finish();
        break;
    }
    runNext();
}
