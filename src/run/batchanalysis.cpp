#include "batchanalysis.h"

#include "run/playercommand.h"
#include "run/runprogress.h"

BatchAnalysis::BatchAnalysis(
    const QStringList &sources, double percent, int jobs, const Player &player, QObject *parent)
    : QObject(parent)
    , m_sources(sources)
    , m_percent(percent)
    , m_jobs(qMax(1, jobs))
    , m_player(player)
    , m_probing(analysesPartOfEachSource(percent))
    , m_probed(size_t(sources.size()))
{ }

BatchAnalysis::~BatchAnalysis() = default;

void BatchAnalysis::setPieces(int count)
{
    // Two players a piece: as many pieces as keep every processor busy, 1 on two processors or
    // where the sources that run at once fill them already. Each piece's player keeps the
    // decoder threads the whole pass would have: a frame-threaded decoder (H.264) writes its
    // status lines by its threads, and the report counts them.
    m_pieces = count > 0 ? count : piecesTheProcessorsAllow();
    m_piecesAsked = count;
}

int BatchAnalysis::piecesTheProcessorsAllow() const
{
    const int sourcesAtOnce = qMin(m_jobs, qMax(1, int(m_sources.size())));
    return qBound(1, decoderThreadCount() / (2 * sourcesAtOnce), 16);
}

void BatchAnalysis::start()
{
    if (m_sources.isEmpty()) {
        QMetaObject::invokeMethod(this, &BatchAnalysis::finished, Qt::QueuedConnection);
        return;
    }
    startWaiting();
}

void BatchAnalysis::abort()
{
    m_aborted = true;
    // The players go at once; their analyses, one of which may be what called, a little later
    for (auto &[index, analysis] : m_running) {
        analysis->abort();
        analysis.release()->deleteLater();
    }
    m_running.clear();
}

std::optional<double> BatchAnalysis::passEnd(int index) const
{
    return ::passEnd(m_percent, m_probed.at(size_t(index)).length);
}

void BatchAnalysis::startWaiting()
{
    while (!m_aborted && int(m_running.size()) < m_jobs && m_nextToStart < size()) {
        const int index = m_nextToStart++;
        const Probed &probed = m_probed.at(size_t(index));
        if (!m_probing && !probed.error.isEmpty()) {
            // Its probe failed already: nothing to play
            SourceResult result;
            result.source = m_sources.at(index);
            result.error = probed.error;
            ended(index, std::move(result));
            continue;
        }

        auto analysis = std::make_unique<SourceAnalysis>(
            m_sources.at(index), m_percent, m_player, probed.length);
        analysis->setStreamStart(probed.streamStart);
        analysis->setPassOrder(SourceAnalysis::PassOrder::Together);
        analysis->setPieces(m_pieces);
        if (m_spread > 1) {
            // Ranges at a time as the processors allow, unless a number of pieces was asked for
            analysis->setSpread(m_spread,
                m_piecesAsked > 1 ? m_piecesAsked : piecesTheProcessorsAllow(), m_spreadByDefault);
        }
        // Queued, so that a player that fails at once never re-enters the scheduling
        connect(
            analysis.get(), &SourceAnalysis::probeFinished, this,
            [this, index] { analysisEnded(index); }, Qt::QueuedConnection);
        connect(
            analysis.get(), &SourceAnalysis::finished, this,
            [this, index] { analysisEnded(index); }, Qt::QueuedConnection);
        connect(analysis.get(), &SourceAnalysis::positionChanged, this,
            [this, index](int pass, const QString &position) {
                emit positionChanged(index, pass, position);
            });
        SourceAnalysis &started = *m_running.emplace(index, std::move(analysis)).first->second;
        if (m_probing)
            started.probe();
        else
            started.analyse();
    }
}

void BatchAnalysis::analysisEnded(int index)
{
    const auto running = m_running.find(index);
    if (running == m_running.end()) // the batch was aborted
        return;
    const std::unique_ptr<SourceAnalysis> analysis = std::move(running->second);
    m_running.erase(running);
    if (m_probing)
        m_probed.at(size_t(index))
            = Probed {analysis->length(), analysis->streamStart(), analysis->result().error};
    ended(index, analysis->takeResult());
    startWaiting();
}

// Hands on, in order, every result that has come so far; once all have, the probes give way to
// the passes, from the first source again, or the batch is finished
void BatchAnalysis::ended(int index, SourceResult result)
{
    m_ended.emplace(index, std::move(result));
    for (auto next = m_ended.find(m_nextToHandOn); next != m_ended.end();
         next = m_ended.find(m_nextToHandOn)) {
        if (m_probing)
            emit probeReady(next->second);
        else
            emit sourceReady(next->second);
        // Whoever took the result may have aborted the batch
        if (m_aborted)
            return;
        m_ended.erase(next);
        ++m_nextToHandOn;
    }
    if (m_nextToHandOn < size())
        return;
    if (m_probing) {
        m_probing = false;
        m_nextToStart = 0;
        m_nextToHandOn = 0;
        startWaiting();
    } else {
        emit finished();
    }
}
