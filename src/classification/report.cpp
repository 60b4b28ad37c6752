/*
 * Writes the comparison of two passes as text: the light and strong affinity counts, the telecine
 * and full counts, the list sizes, and the verdict at the end. It measures and decides nothing
 * itself, but prints the figures and the decision of the Classification next to the raw
 * statistics, which must be those it was made from. The text is built strictly from top to bottom
 * by appending.
 */
#include "report.h"

#include "cadence/cadencestats.h"
#include "classification.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Vantrel", text);
}

const QString lineBreak = u"\r\n"_s;
// Ends a line and already indents the next one, so a piece that follows it must not bring its own
// indent.
const QString indentedBreak = u"\r\n  "_s;

} // namespace

QString reportText(
    const CadenceStats &first, const CadenceStats &second, const Classification &classification)
{
    const Figures &f = classification.figures;
    const QString lines = QString::number(f.lineCount);
    QString text = indentedBreak;

    // "label : count of lines (whole percentage%)"
    auto patternLine = [&](const char *label, int count) {
        // The base is the second pass's line count for first-pass patterns as well. A count of 50
        // with 400 lines prints "50 of 400 (12%)", as 12.5 is cut, not rounded.
        text += tr(label).arg(count).arg(lines) + u" ("_s + QString::number(f.wholePercentOf(count))
            + u"%)"_s + indentedBreak;
    };
    auto countLine = [&](const char *label, int count, int wholePercent) {
        // Unlike patternLine, this adds no break, since the callers put different spacing after
        // it.
        text += tr(label).arg(count) + u" ("_s + QString::number(wholePercent) + u"%)"_s;
    };

    patternLine("light affinity (0+) 0->1 : %1 of %2", second.lightAffinity01);
    patternLine("light affinity (1+) 1->2 : %1 of %2", second.lightAffinity12);
    patternLine("light affinity (2+) 2->3 : %1 of %2", second.lightAffinity23);
    patternLine("first light affinity (0+) 0->1 : %1 of %2", first.lightAffinity01);
    patternLine("first light affinity (1+) 1->2 : %1 of %2", first.lightAffinity12);
    patternLine("first light affinity (2+) 2->3 : %1 of %2", first.lightAffinity23);
    // Cut for display only: a share of 10.4 prints as 10, yet passes the decision's test for more
    // than 10.
    countLine("first light affinity count: %1", f.firstLightCount, truncated(f.firstLightPercent));
    text += indentedBreak;
    countLine("second light affinity count: %1", f.secondLightCount, f.secondLightPercent);
    text += lineBreak + indentedBreak;

    patternLine("strong affinity (0+) 0->1 : %1 of %2", second.strongAffinity01);
    patternLine("strong affinity (1+) 1->2 : %1 of %2", second.strongAffinity12);
    patternLine("strong affinity (2+) 2->3 : %1 of %2", second.strongAffinity23);
    patternLine("first strong affinity (0+) 0->1 : %1 of %2", first.strongAffinity01);
    patternLine("first strong affinity (1+) 1->2 : %1 of %2", first.strongAffinity12);
    patternLine("first strong affinity (2+) 2->3 : %1 of %2", first.strongAffinity23);
    countLine(
        "first strong affinity count: %1", f.firstStrongCount, truncated(f.firstStrongPercent));
    text += indentedBreak;
    countLine("second strong affinity count: %1", f.secondStrongCount, f.secondStrongPercent);
    text += lineBreak + indentedBreak;

    // The first pass is shown with up to six significant digits, the second as a whole number, so
    // a second share of 1.9 reads as 1.
    text += tr("telecine 3:2 percentage (first): %1").arg(first.telecine32) + u'('
        + QString::number(f.firstTelecinePercent, 'g', 6) + u')' + indentedBreak;
    text += tr("telecine 3:2 percentage (second): %1").arg(second.telecine32) + u'('
        + QString::number(f.telecineWhole) + u')' + indentedBreak;
    text += tr("Full light first: %1").arg(first.fullLight) + indentedBreak;
    text += tr("Full light second: %1").arg(second.fullLight) + indentedBreak;
    text += tr("Full strong first: %1").arg(first.fullStrong) + indentedBreak;
    text += tr("Full strong second: %1").arg(second.fullStrong) + lineBreak + indentedBreak;

    text += tr("m_firstAffinity.count(): %1").arg(first.affinity.size()) + indentedBreak;
    text += tr("secondAffinity.count(): %1").arg(second.affinity.size()) + lineBreak;
    // With unequal lengths no entries were compared, and printing the count of 0 would make the
    // lists look identical.
    if (f.affinityListsEqualLength) {
        text += u"  "_s + tr("affinityDiffer: %1").arg(f.affinityDiffer) + u'('
            + QString::number(truncated(f.affinityDifferPercent)) + u"%)"_s + lineBreak;
    }
    text += indentedBreak;

    text += tr("m_firstBreaks.count(): %1").arg(first.breaks.size()) + indentedBreak;
    text += tr("secondBreaks.count(): %1").arg(second.breaks.size()) + lineBreak;
    // Tested apart from the affinity lists, as one pair can match in length while the other does
    // not.
    if (f.breaksListsEqualLength) {
        text += u"  "_s + tr("breakDiffer: %1").arg(f.breakDiffer) + u'('
            + QString::number(truncated(f.breakDifferPercent)) + u"%)"_s + lineBreak;
    }
    text += lineBreak;

    // Only this step shows the two shares it compared, the second with its fraction this time. No
    // break follows, so the verdict lands on the same line.
    if (classification.decision.step == DecisionStep::FirstPassTelecine32) {
        text += tr("(firstTelecinePercent: %1").arg(f.firstTelecinePercent) + u' ' + tr("vs.")
            + u' ' + tr("telecinePercent: %1)").arg(f.telecinePercent);
    }
    // The verdict closes the text without a line break, so it runs from the last arrow to the end.
    text += u" => "_s + classification.decision.verdict;
    return text;
}
