/*
 * One fixed list of codec names decides both how the player pairs a codec's fields and whether the
 * declared order has to be passed on to it, with Unknown meaning there is nothing to act on.
 */
#include "playerpairing.h"

#include <QStringList>

using namespace Qt::StringLiterals;

FieldOrder playerPairingOrder(const QString &codec)
{
    // FFmpeg's names, as ffprobe gives them; each checked with the player's pullup on woven
    // top-first and bottom-first video
    static const QStringList bottomFirst {
        u"ffv1"_s, u"prores"_s, u"huffyuv"_s, u"ffvhuff"_s, u"utvideo"_s, u"mjpeg"_s, u"v210"_s};
    // The match is exact and case-sensitive, so "ProRes" gives Unknown.
    return bottomFirst.contains(codec) ? FieldOrder::BottomFirst : FieldOrder::Unknown;
}

bool pairingMisleads(FieldOrder pairing, FieldOrder content)
{
    return pairing != FieldOrder::Unknown
        && (content == FieldOrder::TopFirst || content == FieldOrder::BottomFirst)
        && content != pairing;
}

FieldOrder dominanceFor(const QString &codec, std::optional<FieldOrder> declared)
{
    // A declared order that is neither top-first nor bottom-first, such as Progressive, also ends
    // as Unknown.
    if (playerPairingOrder(codec) == FieldOrder::Unknown || !declared)
        return FieldOrder::Unknown;
    return *declared == FieldOrder::TopFirst || *declared == FieldOrder::BottomFirst
        ? *declared
        : FieldOrder::Unknown;
}
