#pragma once

#include <QString>

struct CadenceStats;

// The figures that compare the two passes of a source. Every percentage is taken of the second
// pass's line count. Their types matter: a double figure is compared as a double, an int
// figure as an int.
struct Figures
{
    int lineCount = 0; // of the second pass: the base of every percentage

    int firstLightCount = 0;
    int secondLightCount = 0;
    int firstStrongCount = 0;
    int secondStrongCount = 0;
    double firstLightPercent = 0.0;
    int secondLightPercent = 0;
    double firstStrongPercent = 0.0;
    int secondStrongPercent = 0;

    double firstTelecinePercent = 0.0;
    double telecinePercent = 0.0;
    int telecineWhole = 0;

    bool affinityListsEqualLength = true;
    int affinityDiffer = 0;
    double affinityDifferPercent = 0.0;
    bool breaksListsEqualLength = true;
    int breakDiffer = 0;
    double breakDifferPercent = 0.0;
    int affinityCountDelta = 0;
    int breaksCountDelta = 0;

    int lightDelta = 0;
    int strongDelta = 0;

    double percentOf(int n) const;
    int wholePercentOf(int n) const;
};

Figures figuresOf(const CadenceStats &first, const CadenceStats &second);

// The steps of the decision procedure, tested in this order; the first whose condition holds
// gives the verdict. Each keeps its number whatever is added, so a step is never renumbered by
// accident. The count test (step 2) gives no verdict of its own: it only chooses whether the
// steps from 3 to 9 are tested.
enum class DecisionStep
{
    FirstPassTelecine32 = 1, // "telecine  3:2": 3:2 steps in pass 1 that the blend removes
    CountsAlike = 3, // "progressive (0)"
    CountsDifferTelecine = 4, // "telecine  (1)"
    CountsDifferTelecineOrBlended = 5, // "telecine (2)" or "field-blended"
    ListsGrew = 6, // "interlaced (2)"
    CountsDifferNoTelecine = 7, // "interlaced (3)"
    CountsDifferLittleTelecine = 8, // "interlaced (4)"
    CountsDifferMixed = 9, // "mixed interlaced/progressive"
    FirstPassTelecine = 10, // "telecine (3)"
    EntriesDifferLittle = 11, // "telecine (1)"
    LightDelta = 12, // "interlaced (5)"
    StrongDelta = 13, // "interlaced (6)"
    AffinityEntriesDiffer = 14, // "interlaced (7)"
    BreaksEntriesDiffer = 15, // "interlaced (8)"
    LightPatternVanishes = 16, // "interlaced (9)"
    StrongPatternVanishes = 17, // "interlaced (10)"
    SmallDelta = 18, // "progressive"
    MixedFirstPass = 19, // "mixed progressive / interlaced (1)"
    Otherwise = 20, // "interlaced (11)"
};

// The scan type a verdict names, one word for scripts that should not read the verdict's text.
enum class Family
{
    Progressive,
    Interlaced,
    Telecine,
    Mixed,
    FieldBlended,
};

// "progressive", "interlaced", "telecine", "mixed" or "field-blended"
QString familyName(Family family);

// The outcome of the decision procedure: the step that decided, its verdict as the report's
// last line writes it after " => " (the number in parentheses of some verdicts is the verdict's
// code, which is not the step's number), and the family the verdict names.
struct Decision
{
    DecisionStep step = DecisionStep::Otherwise;
    QString verdict;
    Family family = Family::Interlaced;
};

Decision decide(const Figures &figures, const CadenceStats &first, const CadenceStats &second);

struct Classification
{
    Figures figures;
    Decision decision;
};

Classification classify(const CadenceStats &first, const CadenceStats &second);

// A double truncated toward zero to an int; values beyond the int range are held at its ends.
int truncated(double value);
