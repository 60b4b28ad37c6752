#pragma once

#include "run/player.h"
#include "run/sourceanalysis.h"

#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// Analyses a list of sources, up to a given number of them at the same time, each with its two
// passes at once. When only a share of each source is analysed, every duration is probed first
// (one player a source), as the window does. The
// results are handed on in the order of the sources, whatever order they finish in; a source's
// analysis is made when it starts and released once its result has been handed on.
class BatchAnalysis : public QObject
{
    Q_OBJECT

public:
    BatchAnalysis(const QStringList &sources, double percent, int jobs, const Player &player,
        QObject *parent = nullptr);
    ~BatchAnalysis() override;

    // Before start(): the pieces each pass of a long source is played in (see
    // SourceAnalysis::setPieces); 0: as many as the processors allow, shared among the sources
    // that run at once
    void setPieces(int count);
    int pieces() const { return m_pieces; }
    // Before start(): the share of each source taken as so many ranges spread across it (see
    // SourceAnalysis::setSpread), as many at a time as pieces would be; 0 or 1: from its start.
    // A spread by default says nothing of a source played whole.
    void setSpread(int ranges, bool byDefault = false)
    {
        m_spread = ranges;
        m_spreadByDefault = byDefault;
    }

    void start();
    // Kills every player that still runs; nothing more is handed on. May be called from within
    // the batch's own signals.
    void abort();

    int size() const { return int(m_sources.size()); }
    const QString &source(int index) const { return m_sources.at(index); }
    // Where the source's passes stop, once its probe has found its length (passEnd)
    std::optional<double> passEnd(int index) const;

signals:
    void probeReady(const SourceResult &result); // a source's probe, in order
    void sourceReady(const SourceResult &result); // a source's passes, in order
    void positionChanged(int index, int pass, const QString &position);
    void finished();

private:
    // What a source's probe leaves for its passes
    struct Probed
    {
        double length = 0.0;
        double streamStart = 0.0;
        QString error;
    };

    // Two players a piece, shared among the sources that run at once
    int piecesTheProcessorsAllow() const;
    void startWaiting();
    void analysisEnded(int index);
    void ended(int index, SourceResult result);

    QStringList m_sources;
    double m_percent;
    int m_jobs;
    Player m_player;
    bool m_probing;
    std::vector<Probed> m_probed;
    int m_pieces = 1; // for each player
    int m_piecesAsked = 1; // as setPieces was given it; 0: auto
    int m_spread = 0;
    bool m_spreadByDefault = false;

    std::map<int, std::unique_ptr<SourceAnalysis>> m_running;
    std::map<int, SourceResult> m_ended; // waiting for their turn
    int m_nextToStart = 0;
    int m_nextToHandOn = 0;
    bool m_aborted = false;
};
