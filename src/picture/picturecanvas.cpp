/*
 * Fits text into a given width, by cutting it with an ellipsis or by breaking it into lines. Both
 * ways measure candidate strings through the TextMetrics passed in, so the result suits whichever
 * font or canvas that describes. Sizes count UTF-16 units, so the cuts have to step around
 * surrogate pairs.
 */
#include "picturecanvas.h"

using namespace Qt::StringLiterals;

namespace {

const QString ellipsis = u"\u2026"_s;

// The longest start of text within width, at least one character (a line makes progress)
qsizetype fittingStart(const TextMetrics &metrics, QStringView text, qreal width)
{
    qsizetype fits = 1;
    while (fits < text.size() && metrics.advance(text.first(fits + 1).toString()) <= width)
        ++fits;
    // A surrogate pair stays whole
    if (fits < text.size() && text[fits - 1].isHighSurrogate())
        ++fits;
    return fits;
}

} // namespace

QString elidedText(
    const TextMetrics &metrics, const QString &text, Elision where, qreal width, bool bold)
{
    if (metrics.advance(text, bold) <= width)
        return text;
    // Ends that keep surrogate pairs whole
    const auto headOf = [&](qsizetype size) {
        return size > 0 && text[size - 1].isHighSurrogate() ? size - 1 : size;
    };
    const auto tailFrom = [&](qsizetype start) {
        return start < text.size() && text[start].isLowSurrogate() ? start + 1 : start;
    };
    // Kept is the number of characters left around the ellipsis, tried from the longest down. In
    // the middle the head gets the odd one: 5 kept of "abcdefgh" gives "abc", the ellipsis and
    // "gh".
    for (qsizetype kept = text.size() - 1; kept > 0; --kept) {
        const QString candidate = where == Elision::Right
            ? QString(text.first(headOf(kept)) + ellipsis)
            : QString(text.first(headOf(kept - kept / 2)) + ellipsis
                + text.mid(tailFrom(text.size() - kept / 2)));
        if (metrics.advance(candidate, bold) <= width)
            return candidate;
    }
    // Given back even where it is itself wider than width.
    return ellipsis;
}

QStringList wrappedLines(const TextMetrics &metrics, const QString &text, qreal width)
{
    QStringList lines;
    QString line;
    for (QString word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + u' ' + word;
        if (metrics.advance(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        // A word wider than the line is broken where it must be
        while (metrics.advance(word) > width && word.size() > 1) {
            const qsizetype fits = fittingStart(metrics, word, width);
            // A last surrogate pair wider than the line comes back whole; stopping here keeps it
            // as the current line instead of leaving an empty word.
            if (fits >= word.size())
                break;
            lines.append(word.first(fits));
            word = word.mid(fits);
        }
        line = word;
    }
    // Empty or blank text still gives one empty line, so a height counted from the lines is at
    // least one line.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}
