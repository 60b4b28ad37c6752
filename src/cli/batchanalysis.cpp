/*
 * Runs a list of sources in one or two rounds with at most m_jobs of them busy. startWaiting fills
 * the free places; each finish returns through the event loop to handOnDone, which frees a place
 * and releases results in order, and startWaiting runs again. When only a share is analysed, the
 * probe round ends completely before the passes begin.
 */
#include "batchanalysis.h"

#include "sourceanalysis.h"

// The job count is at least 1, since with 0 startWaiting would start nothing and finished would
// not come.
BatchAnalysis::BatchAnalysis(
    const QStringList &sources, double percent, int jobs, const Player &player, QObject *parent)
    : QObject(parent)
    , m_done(size_t(sources.size()), false)
    , m_probing(percent > 0.0 && percent < 100.0)
    , m_jobs(qMax(1, jobs))
{
    for (int i = 0; i < sources.size(); ++i) {
        auto analysis = std::make_unique<SourceAnalysis>(sources.at(i), percent, player);
        // Queued, so that a player that fails at once never re-enters the scheduling
        connect(
            analysis.get(), &SourceAnalysis::probeFinished, this, [this, i] { probeFinished(i); },
            Qt::QueuedConnection);
        connect(
            analysis.get(), &SourceAnalysis::finished, this, [this, i] { sourceFinished(i); },
            Qt::QueuedConnection);
        connect(analysis.get(), &SourceAnalysis::positionChanged, this,
            [this, i](
                int pass, const QString &position) { emit positionChanged(i, pass, position); });
        m_sources.push_back(std::move(analysis));
    }
}

// Defined here because the header only declares SourceAnalysis, and unique_ptr needs the complete
// type to delete it.
BatchAnalysis::~BatchAnalysis() = default;

void BatchAnalysis::start()
{
    if (m_sources.empty()) {
        // With no source to report back, the end has to be announced here, queued so that start
        // returns first.
        QMetaObject::invokeMethod(this, &BatchAnalysis::finished, Qt::QueuedConnection);
        return;
    }
    startWaiting();
}

void BatchAnalysis::abort()
{
    for (const std::unique_ptr<SourceAnalysis> &source : m_sources)
        source->abort();
}

void BatchAnalysis::startWaiting()
{
    while (m_running < m_jobs && m_nextToStart < size()) {
        SourceAnalysis &source = *m_sources.at(size_t(m_nextToStart++));
        ++m_running;
        if (m_probing) {
            source.probe();
        } else if (source.error().isEmpty()) {
            source.analyse();
        } else {
            // Its probe failed already: nothing to play
            QMetaObject::invokeMethod(&source, &SourceAnalysis::finished, Qt::QueuedConnection);
        }
    }
}

void BatchAnalysis::probeFinished(int index)
{
    if (handOnDone(index, &BatchAnalysis::probeReady)) {
        // Every duration is known: the passes begin, from the first source again
        m_probing = false;
        // Every source has reported its probe by now, so m_running is back at 0 and needs no
        // reset.
        m_done.assign(m_done.size(), false);
        m_nextToStart = 0;
        m_nextToHandOn = 0;
    }
    startWaiting();
}

void BatchAnalysis::sourceFinished(int index)
{
    if (handOnDone(index, &BatchAnalysis::sourceReady)) {
        emit finished();
        return;
    }
    startWaiting();
}

// Marks a source done and hands on, in order, every source done so far; gives whether all are
bool BatchAnalysis::handOnDone(int index, void (BatchAnalysis::*ready)(int))
{
    --m_running;
    m_done.at(size_t(index)) = true;
    // With sources 0 to 2, a finish of 1 hands on nothing at first; the finish of 0 then hands on
    // 0 and 1, and the result stays false until 2 is done.
    for (; m_nextToHandOn < size() && m_done.at(size_t(m_nextToHandOn)); ++m_nextToHandOn)
        emit(this->*ready)(m_nextToHandOn);
    return m_nextToHandOn == size();
}
