#pragma once

#include "run/player.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class SourceAnalysis;

// Analyses a list of sources with up to a given number of players at the same time. When only
// a share of each source is analysed, every duration is probed first, as the window does. The
// results are handed on in the order of the sources, whatever order they finish in.
class BatchAnalysis : public QObject
{
    Q_OBJECT

public:
    BatchAnalysis(const QStringList &sources, double percent, int jobs, const Player &player,
        QObject *parent = nullptr);
    ~BatchAnalysis() override;

    void start();
    // Kills every player that still runs.
    void abort();

    int size() const { return int(m_sources.size()); }
    const SourceAnalysis &at(int index) const { return *m_sources.at(size_t(index)); }
    bool probes() const { return m_probing; }

signals:
    void probeReady(int index); // the probe log of a source, in order
    void sourceReady(int index); // the passes of a source, in order
    void positionChanged(int index, int pass, const QString &position);
    void finished();

private:
    void startWaiting();
    void probeFinished(int index);
    void sourceFinished(int index);
    bool handOnDone(int index, void (BatchAnalysis::*ready)(int));

    std::vector<std::unique_ptr<SourceAnalysis>> m_sources;
    std::vector<bool> m_done;
    bool m_probing;
    int m_jobs;
    int m_running = 0;
    int m_nextToStart = 0;
    int m_nextToHandOn = 0;
};
