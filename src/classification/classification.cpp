/*
 * Compares the cadence statistics of two passes over one source and turns them into a scan type
 * with a verdict text. classify() has figuresOf() reduce both passes to counts, percentages and
 * deltas, then hands these and the raw statistics to decide(), a chain of early returns in which
 * later tests rely on what earlier ones ruled out. First-pass counts are also divided by the
 * second pass's line count, so their shares can pass 100 percent. Nothing is kept between calls.
 */
#include "classification.h"

#include "cadence/cadencestats.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text)
{
    // Qt looks a text up by this context and the source string together; where no translation
    // matches, the source text comes back unchanged.
    return QCoreApplication::translate("Vantrel", text);
}

// Entries that differ position by position; nothing is compared when the lists differ in length
int differingEntries(const QStringList &first, const QStringList &second)
{
    // A 0 from here can also mean "not compared", which is why figuresOf() records beside it
    // whether the lengths were equal.
    if (first.size() != second.size())
        return 0;
    int differ = 0;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first.at(i) != second.at(i))
            ++differ;
    }
    return differ;
}

int countDelta(qsizetype first, qsizetype second)
{
    // The sign is lost here: a caller that needs to know which pass had more entries must compare
    // the sizes itself.
    return truncated(std::abs(double(second) - double(first)));
}

// The share of a count delta in the line count, above half a percent. With no lines at all any
// delta counts as above and none as not, as the plain division would have it.
bool deltaShareAboveHalfPercent(int delta, int lineCount)
{
    if (lineCount == 0)
        return delta > 0;
    return double(delta) * 100.0 / double(lineCount) > 0.5;
}

// How much a list grew against the shorter of the two, in whole percent; above 1 means grown.
bool grewAboveOnePercent(int delta, qsizetype first, qsizetype second)
{
    const qsizetype smaller = std::min(first, second);
    if (smaller == 0)
        return false;
    // Truncation moves the real threshold to two percent: 19 more on 1000 gives 1.9, cut to 1, and
    // fails, while 20 more gives 2 and passes.
    return truncated(double(delta) * 100.0 / double(smaller)) > 1;
}

} // namespace

int truncated(double value)
{
    // Converting NaN or an out-of-range double to int is undefined behaviour in C++, so these
    // cases are settled before the cast.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

double Figures::percentOf(int n) const
{
    // Without lines there is no base to divide by, and a share of 0 keeps infinities and NaN out
    // of the comparisons in decide().
    if (lineCount < 1)
        return 0.0;
    return double(n) * 100.0 / double(lineCount);
}

int Figures::wholePercentOf(int n) const
{
    return truncated(percentOf(n));
}

Figures figuresOf(const CadenceStats &first, const CadenceStats &second)
{
    Figures f;
    // Must be set before the calls below, since percentOf() and wholePercentOf() divide by it.
    f.lineCount = second.lineCount;

    f.firstLightCount = first.lightAffinity01 + first.lightAffinity12 + first.lightAffinity23;
    f.secondLightCount = second.lightAffinity01 + second.lightAffinity12 + second.lightAffinity23;
    f.firstStrongCount = first.strongAffinity01 + first.strongAffinity12 + first.strongAffinity23;
    f.secondStrongCount
        = second.strongAffinity01 + second.strongAffinity12 + second.strongAffinity23;
    f.firstLightPercent = f.percentOf(f.firstLightCount);
    f.secondLightPercent = f.wholePercentOf(f.secondLightCount);
    f.firstStrongPercent = f.percentOf(f.firstStrongCount);
    f.secondStrongPercent = f.wholePercentOf(f.secondStrongCount);

    f.firstTelecinePercent = f.percentOf(first.telecine32);
    f.telecinePercent = f.percentOf(second.telecine32);
    f.telecineWhole = truncated(f.telecinePercent);

    f.affinityListsEqualLength = first.affinity.size() == second.affinity.size();
    f.affinityDiffer = differingEntries(first.affinity, second.affinity);
    f.affinityDifferPercent = f.affinityListsEqualLength ? f.percentOf(f.affinityDiffer) : 0.0;
    f.breaksListsEqualLength = first.breaks.size() == second.breaks.size();
    f.breakDiffer = differingEntries(first.breaks, second.breaks);
    f.breakDifferPercent = f.breaksListsEqualLength ? f.percentOf(f.breakDiffer) : 0.0;
    f.affinityCountDelta = countDelta(first.affinity.size(), second.affinity.size());
    f.breaksCountDelta = countDelta(first.breaks.size(), second.breaks.size());

    // The first share keeps its fraction while the second is already whole, so the delta can come
    // out larger than the true difference: 20.5 against 12.9 gives 20.5 - 12 = 8.5, cut to 8,
    // although the shares lie 7.6 apart.
    f.lightDelta = truncated(f.firstLightPercent - f.secondLightPercent);
    f.strongDelta = truncated(f.firstStrongPercent - f.secondStrongPercent);
    return f;
}

QString familyName(Family family)
{
    switch (family) {
    case Family::Progressive:
        return u"progressive"_s;
    case Family::Interlaced:
        return u"interlaced"_s;
    case Family::Telecine:
        return u"telecine"_s;
    case Family::Mixed:
        return u"mixed"_s;
    case Family::FieldBlended:
        return u"field-blended"_s;
    }
    // Reached only by a value that is none of the enumerators.
    return QString();
}

Decision decide(const Figures &f, const CadenceStats &first, const CadenceStats &second)
{
    using Step = DecisionStep;
    // Verdicts built on this word follow the user's language, whereas the telecine ones are fixed
    // text; the family is what stays the same in both cases.
    const QString interlaced = tr("interlaced");
    auto telecine = [](Step step, const QString &verdict) {
        return Decision {step, verdict, Family::Telecine};
    };
    auto interlacedWithCode = [&interlaced](Step step, const char *code) {
        return Decision {step, interlaced + QLatin1String(code), Family::Interlaced};
    };

    if (f.firstTelecinePercent > 29.0 && f.telecinePercent < 2.0)
        return telecine(Step::FirstPassTelecine32, u"telecine  3:2"_s);

    // Step 2: the two passes saw different numbers of entries
    if (deltaShareAboveHalfPercent(f.breaksCountDelta, f.lineCount)
        && deltaShareAboveHalfPercent(f.affinityCountDelta, f.lineCount)) {
        // Integer division allows a delta of 2 on 1000 entries and of 0 below 500. The count test
        // has already excluded a delta of 0, so this step cannot hold when either first-pass list
        // is shorter than 500.
        if (f.breaksCountDelta <= first.breaks.size() / 500
            && f.affinityCountDelta <= first.affinity.size() / 500)
            return {Step::CountsAlike, u"progressive (0)"_s, Family::Progressive};
        if (f.telecineWhole == 0 && f.firstTelecinePercent > 10.0)
            return telecine(Step::CountsDifferTelecine, u"telecine  (1)"_s);
        // Shares above 10 have returned just before, so this handles those above 5 and up to 10.
        if (f.telecineWhole == 0 && f.firstTelecinePercent > 5.0) {
            // The bare count of 15 matters for short passes: of 20 lines, 3 are already 15
            // percent, but too few entries to count as a pattern.
            const bool fieldBlended = f.wholePercentOf(first.strongAffinity01) >= 15
                && first.strongAffinity01 >= 15 && f.secondStrongPercent >= 15
                && f.firstStrongPercent >= 15.0 && f.firstLightPercent >= 15.0
                && f.secondLightPercent >= 15;
            if (fieldBlended)
                return {
                    Step::CountsDifferTelecineOrBlended, u"field-blended"_s, Family::FieldBlended};
            return telecine(Step::CountsDifferTelecineOrBlended, u"telecine (2)"_s);
        }
        // The growth test takes deltas without a sign, so the two size comparisons are needed to
        // make sure that it was the second pass that gained entries.
        if (grewAboveOnePercent(f.breaksCountDelta, first.breaks.size(), second.breaks.size())
            && grewAboveOnePercent(
                f.affinityCountDelta, first.affinity.size(), second.affinity.size())
            && second.affinity.size() > first.affinity.size()
            && second.breaks.size() > first.breaks.size())
            return interlacedWithCode(Step::ListsGrew, " (2)");
        if (truncated(f.firstTelecinePercent) == 0 && f.telecineWhole == 0)
            return interlacedWithCode(Step::CountsDifferNoTelecine, " (3)");
        if (f.firstTelecinePercent < 2.0 && f.telecineWhole == 0)
            return interlacedWithCode(Step::CountsDifferLittleTelecine, " (4)");
        // This block returns on every path, so the tests below run only when at least one of the
        // two lists kept its length to within half a percent of the line count.
        return {Step::CountsDifferMixed, tr("mixed interlaced/progressive"), Family::Mixed};
    }

    if (f.telecineWhole == 0 && f.firstTelecinePercent > 10.0)
        return telecine(Step::FirstPassTelecine, u"telecine (3)"_s);
    // Takes deltas up to 12 away from the two tests below whenever an affinity entry differs: a
    // light delta of 9 with a strong delta of 3 and one differing entry ends here, not at the
    // light delta test. Lists of unequal length have a differ count of 0 and pass on.
    if (f.affinityDiffer != 0 && std::abs(f.lightDelta) < 13 && std::abs(f.strongDelta) < 13)
        return telecine(Step::EntriesDifferLittle, u"telecine (1)"_s);
    if (f.lightDelta >= 8)
        return interlacedWithCode(Step::LightDelta, " (5)");
    if (f.strongDelta >= 8)
        return interlacedWithCode(Step::StrongDelta, " (6)");
    // Both deltas are below 8 by now, so entries can differ here only if a delta is -13 or lower,
    // that is, if the second pass gained share.
    if (f.affinityDifferPercent >= 23.0)
        return interlacedWithCode(Step::AffinityEntriesDiffer, " (7)");
    if (f.breakDifferPercent >= 18.0)
        return interlacedWithCode(Step::BreaksEntriesDiffer, " (8)");

    // Works on whole percents: a pattern must fill at least 19 percent in the first pass and less
    // than 2 in the second. A fall from 18.9 to 0 does not qualify, as 18.9 is cut to 18.
    auto vanishes = [&f](int firstCount, int secondCount) {
        return f.wholePercentOf(firstCount) > 18 && f.wholePercentOf(secondCount) < 2;
    };
    if (vanishes(first.lightAffinity01, second.lightAffinity01)
        || vanishes(first.lightAffinity12, second.lightAffinity12)
        || vanishes(first.lightAffinity23, second.lightAffinity23))
        return interlacedWithCode(Step::LightPatternVanishes, " (9)");
    if (vanishes(first.strongAffinity01, second.strongAffinity01)
        || vanishes(first.strongAffinity12, second.strongAffinity12)
        || vanishes(first.strongAffinity23, second.strongAffinity23))
        return interlacedWithCode(Step::StrongPatternVanishes, " (10)");

    // Deltas of 8 and more have returned above, so this fails only when both are -8 or lower. A
    // light delta of -9 with a strong delta of 2 still counts as progressive.
    if (std::abs(f.lightDelta) < 8 || std::abs(f.strongDelta) < 8)
        return {Step::SmallDelta, tr("progressive"), Family::Progressive};
    if (f.firstLightPercent > 10.0 && f.firstStrongPercent > 10.0)
        return {
            Step::MixedFirstPass, tr("mixed progressive / interlaced") + u" (1)"_s, Family::Mixed};
    return interlacedWithCode(Step::Otherwise, " (11)");
}

Classification classify(const CadenceStats &first, const CadenceStats &second)
{
    Classification classification;
    // The figures come first because decide() reads them; they are kept in the result so that a
    // report can show the numbers behind the verdict.
    classification.figures = figuresOf(first, second);
    classification.decision = decide(classification.figures, first, second);
    return classification;
}
