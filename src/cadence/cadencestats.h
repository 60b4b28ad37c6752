#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

class PullupLines;

// The cadence statistics of one pass: what the pullup filter's affinity and duration lines show
// of the field pattern, counted over the lines that a status line opened and a duration line
// closed.
struct CadenceStats
{
    int lightAffinity01 = 0; // affinity lines with "0+" but not "0++"
    int lightAffinity12 = 0;
    int lightAffinity23 = 0;
    int strongAffinity01 = 0; // affinity lines with "0++"
    int strongAffinity12 = 0;
    int strongAffinity23 = 0;
    int telecine32 = 0; // duration values 2 that follow a duration value 3: 3:2 pulldown steps
    int fullLight = 0; // affinity lines with "0+.1+.2+.3"
    int fullStrong = 0; // affinity lines with "0++1++2++3" but not the full light pattern
    QStringList affinity; // the evaluated affinity lines from their first colon on
    QStringList breaks; // the evaluated breaks lines from their first colon on
    int lineCount = 0; // every retained line, evaluated or not

    friend bool operator==(const CadenceStats &a, const CadenceStats &b);
    friend bool operator!=(const CadenceStats &a, const CadenceStats &b) { return !(a == b); }
};

// The statistics of a pass taken line by line, in the order the lines were retained. A two-hour
// pass retains close to a million lines: taken as they arrive, the statistics are ready when the
// pass ends instead of holding up the event loop for a walk over all of them.
class CadenceEvaluation
{
public:
    void add(QByteArrayView line);
    void clear();
    const CadenceStats &stats() const { return m_stats; }

private:
    QString entryOf(QByteArrayView line);

    CadenceStats m_stats;
    bool m_inGroup
        = false; // a status line opens a group of filter lines, a duration line closes it
    int m_previousDuration = 0;
    // Entries take few distinct values over a pass (the filter writes the same patterns again and
    // again), so equal entries share one string.
    QHash<QByteArray, QString> m_entries;
};

CadenceStats evaluate(const PullupLines &lines);
