#pragma once

#include "cadence/lineassembler.h"

#include <optional>

// Reads a source's duration from the player's identify output, the line "ID_LENGTH=" followed by
// the seconds. Within one read only its first such line counts.
class ProbeReader
{
public:
    // Gives the duration that this read's first completed "ID_LENGTH=" line holds, if any.
    std::optional<double> feed(QByteArrayView read);
    // The same for what is still kept once the player has finished.
    std::optional<double> finish();
    void clear() { m_assembler.clear(); }

private:
    LineAssembler m_assembler;
};

// The duration that an output line holds when it begins with "ID_LENGTH=" once trimmed; text
// that is no number gives 0.
std::optional<double> lengthOf(QByteArrayView line);
