/*
 * Tallies, line by line, the cadence patterns in a pass's affinity and duration lines, and gathers
 * its affinity and breaks entries as text. Lines must come in their original order: a status line
 * lets the lines after it count until a duration line shuts them out again, and a duration is
 * judged against the last one evaluated. Evaluating a whole set of lines goes through the same
 * step as taking them one at a time, so both ways give equal statistics.
 */
#include "cadencestats.h"

#include "pullupcapture.h"

namespace {

// A line without a colon is read whole. Text that is no number gives 0, which matches neither half
// of a 3-then-2 step.
int durationOf(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView value = trimmedLatin1(colon >= 0 ? line.sliced(colon + 1) : line);
    return QString::fromLatin1(value).toInt(nullptr, 10);
}

} // namespace

// A field added to the statistics must be compared here too, or passes that differ only in it
// would count as equal.
bool operator==(const CadenceStats &a, const CadenceStats &b)
{
    return a.lightAffinity01 == b.lightAffinity01 && a.lightAffinity12 == b.lightAffinity12
        && a.lightAffinity23 == b.lightAffinity23 && a.strongAffinity01 == b.strongAffinity01
        && a.strongAffinity12 == b.strongAffinity12 && a.strongAffinity23 == b.strongAffinity23
        && a.telecine32 == b.telecine32 && a.fullLight == b.fullLight
        && a.fullStrong == b.fullStrong && a.affinity == b.affinity && a.breaks == b.breaks
        && a.lineCount == b.lineCount;
}

QString CadenceEvaluation::entryOf(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView entry = trimmedLatin1(colon >= 0 ? line.sliced(colon) : line);
    // The lookup key only borrows the line's bytes, so a repeated entry needs no copy. The key
    // that is inserted must own its bytes, since the hash outlives the line.
    const QByteArray key = QByteArray::fromRawData(entry.data(), entry.size());
    auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        it = m_entries.insert(QByteArray(entry.data(), entry.size()), QString::fromLatin1(entry));
    return *it;
}

namespace {

// Which of "0+", "1+", "2+" (light) and "0++", "1++", "2++" (strong) an affinity line holds
// anywhere: one walk over the line in place of six searches
struct AffinityMarkers
{
    bool light[3] = {};
    bool strong[3] = {};
};

AffinityMarkers affinityMarkersOf(QByteArrayView line)
{
    AffinityMarkers markers;
    const char *text = line.data();
    const qsizetype size = line.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        // Characters below '0' wrap round to large unsigned values, so the one comparison with 2
        // turns them away as well.
        const unsigned field = unsigned(text[i] - '0');
        if (field > 2 || text[i + 1] != '+')
            continue;
        markers.light[field] = true;
        if (i + 2 < size && text[i + 2] == '+')
            markers.strong[field] = true;
    }
    return markers;
}

} // namespace

void CadenceEvaluation::add(QByteArrayView line)
{
    ++m_stats.lineCount;
    if (beginsWith(line, "V:")) {
        m_inGroup = true;
    } else if (!m_inGroup) {
        return;
    } else if (beginsWith(line, "duration")) {
        const int duration = durationOf(line);
        // The previous duration is kept across groups: 3, 2, 3, 2 counts two steps, and 3, 3, 2
        // counts one.
        if (duration == 2 && m_previousDuration == 3)
            ++m_stats.telecine32;
        m_previousDuration = duration;
        m_inGroup = false;
    } else if (beginsWith(line, "affinity")) {
        const AffinityMarkers markers = affinityMarkersOf(line);
        // A strong mark sets the light flag too, so strong is asked first: "0++1+." adds one to
        // strong 01 and one to light 12.
        if (markers.strong[0])
            ++m_stats.strongAffinity01;
        else if (markers.light[0])
            ++m_stats.lightAffinity01;
        if (markers.strong[1])
            ++m_stats.strongAffinity12;
        else if (markers.light[1])
            ++m_stats.lightAffinity12;
        if (markers.strong[2])
            ++m_stats.strongAffinity23;
        else if (markers.light[2])
            ++m_stats.lightAffinity23;
        // Both whole patterns hold a "0+", a "1+" and a "2+"
        if (markers.light[0] && markers.light[1] && markers.light[2]) {
            if (line.contains("0+.1+.2+.3"))
                ++m_stats.fullLight;
            else if (line.contains("0++1++2++3"))
                ++m_stats.fullStrong;
        }
        m_stats.affinity.append(entryOf(line));
    } else if (beginsWith(line, "breaks")) {
        m_stats.breaks.append(entryOf(line));
    }
}

// Replacing the whole object also drops the open group, the previous duration and the shared
// strings, so nothing carries over into the next pass.
void CadenceEvaluation::clear()
{
    *this = CadenceEvaluation();
}

CadenceStats evaluate(const PullupLines &lines)
{
    CadenceEvaluation evaluation;
    for (qsizetype i = 0; i < lines.size(); ++i)
        evaluation.add(lines.at(i));
    return evaluation.stats();
}
