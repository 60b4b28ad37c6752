#pragma once

#include "cadence/lineassembler.h"

#include <optional>

// Reads a source's duration from the player's identify output, the line "ID_LENGTH=" followed by
// the seconds. Within one read only its first such line counts. Its first timestamp comes on the
// line "ID_START_TIME=" ("unknown" where the demuxer cannot tell, as MPEG-PS's; below zero where
// the clock wraps soon after the start).
class ProbeReader
{
public:
    // Gives the duration that this read's first completed "ID_LENGTH=" line holds, if any.
    std::optional<double> feed(QByteArrayView read);
    // The same for what is still kept once the player has finished.
    std::optional<double> finish();
    void clear()
    {
        m_assembler.clear();
        m_startTime.reset();
    }

    // The first timestamp of the source's streams, once a line gave it
    std::optional<double> startTime() const { return m_startTime; }

private:
    void readStartTime(QByteArrayView line);

    LineAssembler m_assembler;
    std::optional<double> m_startTime;
};

// The seconds after which an MPEG timestamp, 33 bits of a 90 kHz clock, starts again at 0
constexpr double mpegClockWrap = 8589934592.0 / 90000.0;

// The duration that an output line holds when it begins with "ID_LENGTH=" once trimmed; text
// that is no number gives 0.
std::optional<double> lengthOf(QByteArrayView line);
