#include "sourcejson.h"

#include "answertext.h"
#include "insightjson.h"
#include "runnotetext.h"

#include "run/shellcommand.h"
#include "run/sourceanalysis.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

QJsonObject statsObject(const CadenceStats &stats)
{
    return QJsonObject {
        {u"lightAffinity01"_s, stats.lightAffinity01},
        {u"lightAffinity12"_s, stats.lightAffinity12},
        {u"lightAffinity23"_s, stats.lightAffinity23},
        {u"strongAffinity01"_s, stats.strongAffinity01},
        {u"strongAffinity12"_s, stats.strongAffinity12},
        {u"strongAffinity23"_s, stats.strongAffinity23},
        {u"telecine32"_s, stats.telecine32},
        {u"fullLight"_s, stats.fullLight},
        {u"fullStrong"_s, stats.fullStrong},
        {u"affinityEntries"_s, stats.affinity.size()},
        {u"breaksEntries"_s, stats.breaks.size()},
        {u"lineCount"_s, stats.lineCount},
    };
}

QJsonObject figuresObject(const Figures &f)
{
    return QJsonObject {
        {u"firstLightPercent"_s, f.firstLightPercent},
        {u"secondLightPercent"_s, f.secondLightPercent},
        {u"firstStrongPercent"_s, f.firstStrongPercent},
        {u"secondStrongPercent"_s, f.secondStrongPercent},
        {u"firstTelecinePercent"_s, f.firstTelecinePercent},
        {u"telecinePercent"_s, f.telecinePercent},
        {u"affinityDiffer"_s, f.affinityDiffer},
        {u"affinityDifferPercent"_s, f.affinityDifferPercent},
        {u"breakDiffer"_s, f.breakDiffer},
        {u"breakDifferPercent"_s, f.breakDifferPercent},
        {u"affinityCountDelta"_s, f.affinityCountDelta},
        {u"breaksCountDelta"_s, f.breaksCountDelta},
        {u"lightDelta"_s, f.lightDelta},
        {u"strongDelta"_s, f.strongDelta},
    };
}

} // namespace

QJsonObject sourceJson(const SourceResult &result, bool withWindows)
{
    QJsonObject object {{u"path"_s, result.source}};
    if (result.hasVerdict()) {
        const Decision &decision = result.classification->decision;
        object.insert(u"verdict"_s, decision.verdict);
        object.insert(u"step"_s, int(decision.step));
        object.insert(u"family"_s, familyName(decision.family));
    } else {
        object.insert(u"error"_s, result.error);
    }
    if (result.firstPass)
        object.insert(u"firstPass"_s, statsObject(*result.firstPass));
    if (result.secondPass)
        object.insert(u"secondPass"_s, statsObject(*result.secondPass));
    if (result.hasVerdict())
        object.insert(u"figures"_s, figuresObject(result.classification->figures));
    if (result.insight) {
        // The answer that every front end leads with, where a reader looks first; the verdict's
        // own family stays beside it as "family"
        object.insert(u"answer"_s, answerText(result.insight->answer));
        object.insert(u"answerFamily"_s, summaryName(result.insight->answer.family));
        object.insert(u"source"_s, sourceFactsJson(result.insight->source, result.insight->share));
        QJsonObject insight = insightJson(*result.insight, withWindows);
        // The suggestion's command filled in for the source, beside its filter
        const QString command = suggestedCommand(result.source, result.insight->suggestion);
        if (!command.isEmpty()) {
            QJsonObject suggestion = insight.value(u"suggestion"_s).toObject();
            suggestion.insert(u"command"_s, command);
            insight.insert(u"suggestion"_s, suggestion);
        }
        object.insert(u"insight"_s, insight);
    }
    if (!result.picture.isEmpty())
        object.insert(u"picture"_s, result.picture);
    // Only where the passes were played in pieces, or meant to be: how many, why each pass was
    // played whole after all, and each seam that lined up once the piece before was played
    // further. playedWhole is the old name of playedWholeBecause, kept for the readers of it.
    if (result.pieces > 1 || !result.pieceFallbacks.isEmpty()) {
        const QJsonArray because = runNotesJson(result.pieceFallbacks);
        object.insert(u"pieces"_s,
            QJsonObject {{u"count"_s, result.pieces}, {u"playedWhole"_s, because},
                {u"playedWholeBecause"_s, because},
                {u"repaired"_s, runNotesJson(result.pieceRepairs)}});
    }
    // Only where the share was asked to be spread across the source: the ranges it was taken
    // as (0: from its start after all), and why not, or which ranges were left out; the
    // ranges themselves are the insight timeline's
    if (result.spreadRanges > 0 || !result.spreadNotes.isEmpty()) {
        object.insert(u"spread"_s,
            QJsonObject {{u"ranges"_s, result.spreadRanges},
                {u"notes"_s, runNotesJson(result.spreadNotes)}});
    }
    return object;
}

QString JsonArrayText::opening()
{
    return u"[\n"_s;
}

QString JsonArrayText::element(const QJsonObject &object)
{
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // As an element of the array each line of the object is indented once more, and the
    // array's separator follows its last line. JSON text holds no raw line end but these.
    text.chop(1);
    text.replace("\n", "\n    ");
    return (m_elements++ > 0 ? u",\n    "_s : u"    "_s) + QString::fromUtf8(text);
}

QString JsonArrayText::closing() const
{
    return m_elements > 0 ? u"\n]\n"_s : u"]\n"_s;
}

QString resultsJson(const QList<SourceResult> &results, bool withWindows)
{
    JsonArrayText array;
    QString text = JsonArrayText::opening();
    for (const SourceResult &result : results)
        text += array.element(sourceJson(result, withWindows));
    return text + array.closing();
}
