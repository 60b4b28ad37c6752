/*
 * Reads ffprobe's key=value lines into stream facts, and puts the share of a source that was
 * analysed into words and JSON. The two methods of the share work out its seconds and its
 * fraction, and the texts and the JSON both take them from there, so that they agree. Unknown
 * numbers travel as 0 and an unknown size as an invalid one, until the JSON turns them into null.
 * Nothing is kept between calls.
 */
#include "sourcefacts.h"

#include "cadence/playerheader.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Insight", text);
}

// The number alone, the callers' texts adding the sign: 0.1 gives "10", 0.004 gives "0.4".
QString percentText(double fraction)
{
    const double percent = fraction * 100.0;
    // A share under 1 % is not rounded away
    return QString::number(percent, 'f', percent < 1.0 ? 1 : 0);
}

// NaN fails the comparison too, so it becomes null like 0.
QJsonValue orNull(double value)
{
    return value > 0.0 ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

} // namespace

double AnalysedShare::seconds() const
{
    if (kind == Kind::Whole)
        return duration;
    double sum = 0.0;
    for (const TimeSpan &range : ranges)
        sum += range.to - range.from;
    return sum;
}

double AnalysedShare::fraction() const
{
    // The negated test also catches NaN, and keeps an unknown duration out of the division below.
    if (kind == Kind::Whole || !(duration > 0.0))
        return 1.0;
    // The ranges can add up to slightly more than the declared duration: 121 s of 120 s still
    // gives 1.
    return qBound(0.0, seconds() / duration, 1.0);
}

StreamFacts streamFactsOf(QByteArrayView ffprobeOutput)
{
    StreamFacts facts;
    qsizetype start = 0;
    while (start < ffprobeOutput.size()) {
        qsizetype end = ffprobeOutput.indexOf('\n', start);
        // A last line without a line break runs to the end of the output; start then passes the
        // size and ends the loop.
        if (end < 0)
            end = ffprobeOutput.size();
        QByteArrayView line = ffprobeOutput.sliced(start, end - start).trimmed();
        start = end + 1;
        const qsizetype equals = line.indexOf('=');
        // Lines without a key before the sign, such as section headings, are passed over.
        if (equals <= 0)
            continue;
        const QByteArrayView key = line.first(equals);
        const QByteArrayView value = line.sliced(equals + 1);
        bool ok = false;
        if (key == "codec_name" && value != "N/A") {
            facts.codec = QString::fromUtf8(value);
        } else if (key == "width") {
            facts.size.setWidth(value.toInt(&ok));
        } else if (key == "height") {
            facts.size.setHeight(value.toInt(&ok));
        } else if (key == "r_frame_rate") {
            facts.rate = fpsOfRate(value).value_or(0.0);
        } else if (key == "duration") {
            const double seconds = value.toDouble(&ok);
            facts.duration = ok && seconds > 0.0 && std::isfinite(seconds) ? seconds : 0.0;
        }
    }
    // One side alone is no size. The reset matters because QSize counts 0 x 0 as valid, and the
    // JSON asks isValid.
    if (facts.size.width() <= 0 || facts.size.height() <= 0)
        facts.size = QSize();
    return facts;
}

QString clockTime(double seconds)
{
    // Rounded before it is split, so that 59.6 s reads "1:00" and not "0:60".
    const qint64 whole = std::llround(qMax(0.0, seconds));
    if (whole >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

QString shareText(const AnalysedShare &share)
{
    switch (share.kind) {
    case AnalysedShare::Kind::Whole:
        return share.duration > 0.0 ? tr("the whole %1").arg(clockTime(share.duration))
                                    : tr("the whole source");
    case AnalysedShare::Kind::Start:
        return tr("the first %1 of %2 (%3 %)")
            .arg(clockTime(share.seconds()), clockTime(share.duration),
                percentText(share.fraction()));
    case AnalysedShare::Kind::Ranges:
        break;
    }
    // Each arg call fills the lowest places left: the count takes %1, the three texts %2 to %4.
    return tr("%1 ranges across %2, %3 in all (%4 %)")
        .arg(share.ranges.size())
        .arg(clockTime(share.duration), clockTime(share.seconds()), percentText(share.fraction()));
}

QString partText(const AnalysedShare &share)
{
    switch (share.kind) {
    case AnalysedShare::Kind::Whole:
        break;
    case AnalysedShare::Kind::Start:
        return tr("first %1 of %2").arg(clockTime(share.seconds()), clockTime(share.duration));
    case AnalysedShare::Kind::Ranges:
        return tr("%1 of %2 in %3 ranges")
            .arg(clockTime(share.seconds()), clockTime(share.duration))
            .arg(share.ranges.size());
    }
    return QString();
}

QJsonObject sourceFactsJson(const SourceFacts &facts, const AnalysedShare &share)
{
    QJsonArray ranges;
    for (const TimeSpan &range : share.ranges)
        ranges.append(QJsonObject {{u"from"_s, range.from}, {u"to"_s, range.to}});
    // A whole source lists no ranges of its own, so one from 0 to its end is written for readers
    // that walk the list.
    if (share.isWhole() && share.duration > 0.0)
        ranges.append(QJsonObject {{u"from"_s, 0.0}, {u"to"_s, share.duration}});
    const QString kind = share.kind == AnalysedShare::Kind::Whole ? u"whole"_s
        : share.kind == AnalysedShare::Kind::Start                ? u"start"_s
                                                                  : u"ranges"_s;
    QJsonObject analysed {{u"kind"_s, kind}, {u"share"_s, share.fraction()},
        {u"seconds"_s, orNull(share.seconds())}, {u"ranges"_s, ranges}};
    if (share.isWhole()) {
        analysed.insert(u"from"_s, 0.0);
        analysed.insert(u"to"_s, orNull(share.duration));
    } else if (!share.ranges.isEmpty()) {
        // The outer ends, gaps included, which relies on the ranges being in order: 0 to 10 and 50
        // to 60 give from 0 and to 60, but 20 seconds.
        analysed.insert(u"from"_s, share.ranges.front().from);
        analysed.insert(u"to"_s, share.ranges.back().to);
    }
    const auto text = [](const QString &value) {
        return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
    };
    const bool sized = facts.size.isValid();
    return {{u"duration"_s, orNull(facts.duration)},
        {u"frames"_s, facts.frames > 0 ? QJsonValue(facts.frames) : QJsonValue(QJsonValue::Null)},
        {u"framesEstimated"_s, facts.framesEstimated}, {u"codec"_s, text(facts.codec)},
        {u"width"_s, sized ? QJsonValue(facts.size.width()) : QJsonValue(QJsonValue::Null)},
        {u"height"_s, sized ? QJsonValue(facts.size.height()) : QJsonValue(QJsonValue::Null)},
        {u"declaredRate"_s, orNull(facts.declaredRate)},
        {u"declaredFieldOrder"_s,
            facts.declaredFieldOrder ? QJsonValue(fieldOrderName(*facts.declaredFieldOrder))
                                     : QJsonValue(QJsonValue::Null)},
        {u"analysed"_s, analysed}};
}
