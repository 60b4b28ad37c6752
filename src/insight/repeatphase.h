#pragma once

// The 3:2 phase from the fields idet finds repeated, both of them: drawings held two or three
// film frames repeat fields where the pulldown does not, and hide some that it does

#include "idetframes.h"

#include <QList>

#include <utility>

struct RepeatPhase
{
    // Frames where a new phase begins
    QList<int> changes;
    // Stretches of frames [first, last] over which one phase holds, event after event
    QList<std::pair<int, int>> steady;

    // Whether one phase holds over frame, with a few cycles of it on either side: no cut can
    // lie there
    bool holdsAcross(int frame) const;
};

// In each 3:2 cycle of phase P (the frame that holds one film frame's two fields) the first
// field to repeat falls at P+2 or, where a drawing is held, P+3; the other field at P+4 or P+3.
// Each cycle's pair of repeats thus allows one or two phases; a new phase counts once two
// cycles that fit none of the old phases agree on one. Animation on twos shows one pair of
// places shot after shot: a new pair of places, twice, is a new phase too.
RepeatPhase repeatPhaseOf(const IdetFrames &idet);
