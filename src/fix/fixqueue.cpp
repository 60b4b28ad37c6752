/*
 * Runs the fix jobs of a batch under a limit and reports their results strictly in the order they
 * were added. add files a result under the next index, startWaiting starts idle jobs from the
 * lowest index up, and handOn emits entries from m_handedOn on until it meets one that is not
 * done. A finished job calls both again from the event loop, so a slow early job holds back later
 * results while other jobs still get their turn.
 */
#include "fixqueue.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

FixQueue::FixQueue(const FixSettings &settings, int jobs, const Player &player, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_jobs(qMax(1, jobs))
    , m_player(player)
{ }

FixQueue::~FixQueue()
{
    abort();
}

void FixQueue::add(const SourceResult &result)
{
    const int index = m_added++;
    Entry &entry = m_entries[index];
    entry.result = result;
    if (result.insight) {
        entry.job = std::make_unique<FixJob>(result.source, *result.insight, m_settings, m_player);
        connect(entry.job.get(), &FixJob::progressed, this,
            [this, index](FixJob::Stage stage, double position, double total) {
                emit progressed(index, stage, position, total, m_entries.at(index).result.source);
            });
        // Queued because handOn destroys the entry and its job: called directly, that could happen
        // inside the job's own signal, or while startWaiting still walks m_entries.
        connect(
            entry.job.get(), &FixJob::finished, this,
            [this, index] {
                m_entries.at(index).done = true;
                --m_running;
                handOn();
                startWaiting();
            },
            Qt::QueuedConnection);
    } else {
        entry.done = true;
    }
    startWaiting();
    handOn();
}

void FixQueue::abort()
{
    m_aborted = true;
    for (auto &[index, entry] : m_entries) {
        if (entry.job)
            entry.job->abort();
    }
}

void FixQueue::startWaiting()
{
    for (auto &[index, entry] : m_entries) {
        if (m_aborted || m_running >= m_jobs)
            return;
        if (entry.job && !entry.done && entry.job->stage() == FixJob::Stage::Idle) {
            ++m_running;
            const QString output = QFileInfo(entry.job->outcome().output).absoluteFilePath();
            const bool encodes = entry.result.insight
                && fixDecisionOf(*entry.result.insight, m_settings.anyway).kind
                    == FixDecision::Kind::Encode;
            if (encodes && m_claimed.contains(output)) {
                entry.job->refuse(u"%1 is the copy of another source of this run"_s.arg(
                    entry.job->outcome().output));
                continue;
            }
            if (encodes)
                m_claimed.insert(output);
            entry.job->start();
        }
    }
}

void FixQueue::handOn()
{
    for (auto next = m_entries.find(m_handedOn);
         !m_aborted && next != m_entries.end() && next->second.done;
         next = m_entries.find(m_handedOn)) {
        // Moved out of the map, and its index counted, before ready goes out, so a slot that calls
        // back into the queue finds it consistent. The outcome pointer is valid only during the
        // signal.
        const Entry entry = std::move(next->second);
        m_entries.erase(next);
        emit ready(m_handedOn++, entry.result, entry.job ? &entry.job->outcome() : nullptr);
    }
    // Comes at each catching up, not once per batch: a later add can bring it again.
    if (!m_aborted && isDrained())
        emit drained();
}
