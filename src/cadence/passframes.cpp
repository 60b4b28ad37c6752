/*
 * Parses the pullup filter's lines and the player's status lines into entries numbered by decoded
 * frame, using a running count of the fields in closed groups. Status lines leave samples of that
 * count beside the clock and the player's counter. When the first pass has counted clearly more
 * fields than the second, the counter samples of both are joined into a piecewise linear map from
 * one field count to the other, and the first pass's entries are renumbered through it. All of
 * this relies on lines arriving in order, as an entry takes its frame from the groups closed
 * before it.
 */
#include "passframes.h"

#include "lineassembler.h"

#include <cstdlib>
#include <cstring>

namespace {

// Without a colon the value is empty, which callers read as no marks, no break or duration 0.
QByteArrayView valueOf(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    return trimmedLatin1(colon >= 0 ? line.sliced(colon + 1) : QByteArrayView());
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads an unsigned decimal number at position i, moving i past it; none without a digit there
std::optional<int> numberAt(QByteArrayView text, qsizetype &i)
{
    if (i >= text.size() || !isDigit(text[i]))
        return std::nullopt;
    // The cap is applied at each digit, so the 64-bit product cannot overflow however long the
    // number is, and the surplus digits are still consumed.
    qint64 value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = qMin<qint64>(value * 10 + (text[i] - '0'), 1'000'000'000);
    return int(value);
}

void skipBlanks(QByteArrayView text, qsizetype &i)
{
    while (i < text.size() && isLatin1Space(static_cast<unsigned char>(text[i])))
        ++i;
}

} // namespace

// The entry must be four triples of mark, digit, mark. ".0++1..2+.3." gives within 3 (after 0,
// before 1, after 2), across 0 and a strong pair, from the two marks that meet between 0 and 1.
AffinityMarks affinityMarksOf(QByteArrayView affinityLine)
{
    const QByteArrayView entry = valueOf(affinityLine);
    AffinityMarks marks;
    if (entry.size() != 12)
        return marks;
    for (int field = 0; field < 4; ++field) {
        const char before = entry[3 * field];
        const char after = entry[3 * field + 2];
        // A digit out of place discards the marks counted so far, so a malformed entry never gives
        // a partial result.
        if (entry[3 * field + 1] != '0' + field)
            return {};
        // Fields 0-1 and 2-3 make the coded frames; a "+" reaching outside a pair crosses frames
        const bool firstOfPair = field % 2 == 0;
        if (before == '+')
            (firstOfPair ? marks.across : marks.within) += 1;
        if (after == '+') {
            (firstOfPair ? marks.within : marks.across) += 1;
            // Field 3 has no triple after it; without the bound this would read index 12, one past
            // the end.
            if (field < 3 && entry[3 * field + 3] == '+')
                marks.strongPair = true;
        }
    }
    return marks;
}

std::optional<StatusUpdate> statusUpdateOf(QByteArrayView statusLine)
{
    // The last update of a line that the player rewrote with carriage returns
    QByteArrayView update = statusLine;
    if (!statusLine.isEmpty() && std::memchr(statusLine.data(), '\r', size_t(statusLine.size()))) {
        // Searching from the end skips a trailing carriage return or a piece that does not start
        // with "V:". If none qualifies, the whole line is tried as one update.
        for (qsizetype at = statusLine.size() - 1; at >= 0; --at) {
            if (statusLine[at] == '\r' && beginsWith(statusLine.sliced(at + 1), "V:")) {
                update = statusLine.sliced(at + 1);
                break;
            }
        }
    }
    if (!beginsWith(update, "V:"))
        return std::nullopt;
    qsizetype i = 2;
    skipBlanks(update, i);
    // The sign is held back until the tenths are added: "-0.5" must give -5, and a whole part of 0
    // could not carry it.
    bool negative = false;
    if (i < update.size() && update[i] == '-') {
        negative = true;
        ++i;
    }
    const std::optional<int> seconds = numberAt(update, i);
    if (!seconds)
        return std::nullopt;
    // The cap leaves room in an int for the tenth added below.
    int tenths = int(qMin<qint64>(qint64(*seconds) * 10, 2'000'000'000));
    if (i < update.size() && update[i] == '.') {
        ++i;
        if (i < update.size() && isDigit(update[i]))
            tenths += update[i] - '0';
        // Further decimals are passed over without rounding, so "0.67" gives 6 tenths.
        while (i < update.size() && isDigit(update[i]))
            ++i;
    }
    skipBlanks(update, i);
    const std::optional<int> decoded = numberAt(update, i);
    // The slash must follow the first counter directly, which keeps other numbers from being taken
    // for it.
    if (!decoded || i >= update.size() || update[i] != '/')
        return std::nullopt;
    return StatusUpdate {*decoded, negative ? -tenths : tenths};
}

// Whichever line of a group comes first creates its entry, so a lone breaks or duration line gets
// one too. The reference holds only until the next entry is pushed.
PullupEntry &PassFrames::openEntry()
{
    if (!m_open) {
        PullupEntry entry;
        entry.frame = frames();
        m_entries.push_back(entry);
        m_open = true;
    }
    return m_entries.back();
}

void PassFrames::closeEntry(int duration)
{
    m_fields += duration;
    m_open = false;
}

void PassFrames::add(QByteArrayView line)
{
    if (beginsWith(line, "V:")) {
        if (const std::optional<StatusUpdate> update = statusUpdateOf(line)) {
            // A clock that jumps back is sampled as well, whereas the counter below is sampled
            // only when it rises. That keeps counters strictly increasing, which the interpolation
            // in alignedFirstPass divides by.
            if (m_clock.empty() || m_clock.back().tenths != update->tenths)
                m_clock.push_back({frames(), update->tenths});
            if (m_counters.empty() || m_counters.back().counter < update->decodedFrames)
                m_counters.push_back(
                    {update->decodedFrames, qint32(qMin<qint64>(m_fields, 2'000'000'000))});
        }
        return;
    }
    if (beginsWith(line, "affinity")) {
        // An affinity line opens the next group even when the last one lacked its duration
        if (m_open)
            closeEntry(fieldsOf(0));
        PullupEntry &entry = openEntry();
        const AffinityMarks marks = affinityMarksOf(line);
        entry.within = quint8(marks.within);
        entry.across = quint8(marks.across);
        entry.flags |= PullupEntry::HasAffinity;
        if (marks.strongPair)
            entry.flags |= PullupEntry::StrongPair;
    } else if (beginsWith(line, "breaks")) {
        if (valueOf(line).contains('|'))
            openEntry().flags |= PullupEntry::Break;
    } else if (beginsWith(line, "duration")) {
        const int duration = durationOf(line);
        // The entry keeps the number as read, while the field count takes the corrected one: a
        // duration of 7 is stored as 7 but advances the count by 2.
        openEntry().duration = qint8(duration);
        closeEntry(fieldsOf(duration));
    }
}

int PassFrames::durationOf(QByteArrayView durationLine)
{
    const QByteArrayView value = valueOf(durationLine);
    qsizetype i = 0;
    // 127 is the largest value the entry's qint8 can hold.
    return qMin(numberAt(value, i).value_or(0), 127);
}

// Only the entries' frames change; clock, counters and the field total stay in the old count.
// Entries beyond the end of firstFields keep their frame.
PassFrames PassFrames::withFramesOfFields(const std::vector<qint64> &firstFields) const
{
    PassFrames moved = *this;
    for (size_t i = 0; i < moved.m_entries.size() && i < firstFields.size(); ++i)
        moved.m_entries[i].frame = qint32(qMin<qint64>(firstFields[i] / 2, 1'000'000'000));
    return moved;
}

int repeatedFields(const PassFrames &first, const PassFrames &second)
{
    // A field or two apart is where the two filters stop at the end
    constexpr qint64 apart = 4;
    const qint64 more = first.fields() - second.fields();
    return more > apart ? int(qMin<qint64>(more, 1'000'000'000)) : 0;
}

PassFrames alignedFirstPass(const PassFrames &first, const PassFrames &second)
{
    const std::vector<CounterSample> &a = first.counters();
    const std::vector<CounterSample> &b = second.counters();
    if (repeatedFields(first, second) == 0 || a.size() < 2 || b.size() < 2)
        return first;

    // Pass 2's fields at each of pass 1's status lines, by the counter they share; between two of
    // pass 2's samples, as their fields grow
    std::vector<std::pair<qint64, qint64>> knots; // pass 1's fields, pass 2's fields
    knots.reserve(a.size());
    size_t j = 0;
    for (const CounterSample &sample : a) {
        // Counters rise in both passes, so j only moves forward and stops at pass 2's last sample
        // not beyond this counter.
        while (j + 1 < b.size() && b[j + 1].counter <= sample.counter)
            ++j;
        qint64 fields = b[j].fields;
        // With pass 2 samples of counter 100 at field 200 and counter 104 at field 208, counter
        // 101 maps to 200 + 0.25 * 8 = 202. Counters outside pass 2's samples take the fields of
        // its first or last one.
        if (j + 1 < b.size() && b[j].counter < sample.counter) {
            const double share
                = double(sample.counter - b[j].counter) / (b[j + 1].counter - b[j].counter);
            fields += qint64(share * (b[j + 1].fields - b[j].fields));
        }
        // Knots that would not advance in pass 1 or would fall back in pass 2 are dropped, so the
        // map never runs backwards.
        if (knots.empty() || (sample.fields > knots.back().first && fields >= knots.back().second))
            knots.emplace_back(sample.fields, fields);
    }
    if (knots.size() < 2)
        return first;

    // Each entry's first field, through the knots around it
    std::vector<qint64> moved;
    moved.reserve(first.entries().size());
    qint64 field = 0;
    size_t k = 0;
    for (const PullupEntry &entry : first.entries()) {
        while (k + 1 < knots.size() && knots[k + 1].first <= field)
            ++k;
        const auto &[from, to] = knots[k];
        qint64 mapped = to + (field - from);
        // Between knots (0, 0) and (10, 8), field 5 maps to 4. Past the last knot, fields go on
        // one for one.
        if (k + 1 < knots.size()) {
            const auto &[nextFrom, nextTo] = knots[k + 1];
            mapped = to + (field - from) * (nextTo - to) / qMax<qint64>(1, nextFrom - from);
        }
        // Fields before the first knot extend its segment backwards and could fall below 0.
        moved.push_back(qMax<qint64>(0, mapped));
        // This must advance by the same rule as add, so that field equals the count at which each
        // entry was opened.
        field += PassFrames::fieldsOf(entry.duration);
    }
    return first.withFramesOfFields(moved);
}
