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

// The outcome of the decision procedure: the first of its steps whose condition holds (1 to 20;
// step 2 only chooses between the steps that follow it) and that step's verdict, as the
// report's last line writes it after " => ".
struct Decision
{
    int step = 0;
    QString verdict;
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
