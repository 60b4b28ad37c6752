#include "cadencestats.h"

#include "pullupcapture.h"

#include <QHash>

namespace {

// Entries take few distinct values over a pass (the filter writes the same patterns again and
// again), so equal entries share one string.
class EntryPool
{
public:
    QString entryOf(QByteArrayView line)
    {
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView entry = trimmedLatin1(colon >= 0 ? line.sliced(colon) : line);
        const QByteArray key = QByteArray::fromRawData(entry.data(), entry.size());
        auto it = m_entries.constFind(key);
        if (it == m_entries.cend())
            it = m_entries.insert(QByteArray(entry.data(), entry.size()), QString::fromLatin1(entry));
        return *it;
    }

private:
    QHash<QByteArray, QString> m_entries;
};

int durationOf(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView value = trimmedLatin1(colon >= 0 ? line.sliced(colon + 1) : line);
    return QString::fromLatin1(value).toInt(nullptr, 10);
}

} // namespace

bool operator==(const CadenceStats &a, const CadenceStats &b)
{
    return a.lightAffinity01 == b.lightAffinity01 && a.lightAffinity12 == b.lightAffinity12
        && a.lightAffinity23 == b.lightAffinity23 && a.strongAffinity01 == b.strongAffinity01
        && a.strongAffinity12 == b.strongAffinity12 && a.strongAffinity23 == b.strongAffinity23
        && a.telecine32 == b.telecine32 && a.fullLight == b.fullLight
        && a.fullStrong == b.fullStrong && a.affinity == b.affinity && a.breaks == b.breaks
        && a.lineCount == b.lineCount;
}

CadenceStats evaluate(const PullupLines &lines)
{
    CadenceStats stats;
    EntryPool pool;
    bool inGroup = false; // a status line opens a group of filter lines, a duration line closes it
    int previousDuration = 0;

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        ++stats.lineCount;
        if (line.startsWith("V:")) {
            inGroup = true;
        } else if (!inGroup) {
            continue;
        } else if (line.startsWith("duration")) {
            const int duration = durationOf(line);
            if (duration == 2 && previousDuration == 3)
                ++stats.telecine32;
            previousDuration = duration;
            inGroup = false;
        } else if (line.startsWith("affinity")) {
            if (line.contains("0++"))
                ++stats.strongAffinity01;
            else if (line.contains("0+"))
                ++stats.lightAffinity01;
            if (line.contains("1++"))
                ++stats.strongAffinity12;
            else if (line.contains("1+"))
                ++stats.lightAffinity12;
            if (line.contains("2++"))
                ++stats.strongAffinity23;
            else if (line.contains("2+"))
                ++stats.lightAffinity23;
            if (line.contains("0+.1+.2+.3"))
                ++stats.fullLight;
            else if (line.contains("0++1++2++3"))
                ++stats.fullStrong;
            stats.affinity.append(pool.entryOf(line));
        } else if (line.startsWith("breaks")) {
            stats.breaks.append(pool.entryOf(line));
        }
    }
    return stats;
}
