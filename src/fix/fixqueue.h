#pragma once

#include "fix/fixjob.h"
#include "run/sourceanalysis.h"

#include <QObject>
#include <QSet>

#include <map>
#include <memory>

// The fixes of a batch's sources, taken in the order their results come, up to a number of them
// at once; each result is handed on with its fix in that order. A result without an answer is
// handed on without one, in its turn. Of two sources whose copies would have one name (clip.ts
// and clip.mp4), the later is refused at once rather than raced for the name.
class FixQueue : public QObject
{
    Q_OBJECT

public:
    FixQueue(
        const FixSettings &settings, int jobs, const Player &player, QObject *parent = nullptr);
    ~FixQueue() override;

    void add(const SourceResult &result);
    // Whether every result added has been handed on
    bool isDrained() const { return m_handedOn == m_added; }
    // Stops every fix that runs, their temporary files removed; nothing more is handed on
    void abort();

signals:
    // fix: none for a result without an answer
    void ready(int index, const SourceResult &result, const FixOutcome *fix);
    void progressed(
        int index, FixJob::Stage stage, double position, double total, const QString &source);
    void drained();

private:
    struct Entry
    {
        SourceResult result;
        std::unique_ptr<FixJob> job; // none: nothing to fix
        bool done = false;
    };

    void startWaiting();
    void handOn();

    FixSettings m_settings;
    int m_jobs;
    Player m_player;
    std::map<int, Entry> m_entries; // not handed on yet, by their place
    QSet<QString> m_claimed; // the copies' paths of the fixes started that encode
    int m_added = 0;
    int m_handedOn = 0;
    int m_running = 0;
    bool m_aborted = false;
};
