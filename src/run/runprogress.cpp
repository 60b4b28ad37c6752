/*
 * Turns a player's position into a share done and a time left, giving no value where the end or
 * the pace is not known.
 */
#include "runprogress.h"

#include "playercommand.h"

#include "insight/sourcefacts.h"

#include <QtGlobal>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Below this much played the start-up of the player is most of what was timed
constexpr double minimumPlayedSeconds = 1.0;

} // namespace

std::optional<double> passEnd(double percent, double length)
{
    if (const std::optional<int> end = endPosition(percent, length))
        return double(*end);
    if (length > 0.0)
        return length;
    return std::nullopt;
}

// An end of zero is refused before the division; a position past the end counts as 1.
std::optional<double> shareDone(const PassProgress &pass)
{
    if (!pass.end || *pass.end <= 0.0)
        return std::nullopt;
    return qBound(0.0, pass.position / *pass.end, 1.0);
}

// With 10 s of 40 played in 5000 ms, a second takes 500 ms; 30 s left and 20 later give 25000 ms.
std::optional<qint64> msLeft(const PassProgress &pass, double laterSeconds)
{
    if (!pass.end || pass.position < minimumPlayedSeconds || pass.elapsedMs <= 0)
        return std::nullopt;
    const double msPerSecond = double(pass.elapsedMs) / pass.position;
    const double seconds = qMax(0.0, *pass.end - pass.position) + qMax(0.0, laterSeconds);
    return qint64(std::llround(seconds * msPerSecond));
}

QString durationText(qint64 ms)
{
    return clockTime(double(qMax<qint64>(0, ms)) / 1000.0);
}
