#include "playerpairing.h"

#include <QStringList>

using namespace Qt::StringLiterals;

FieldOrder playerPairingOrder(const QString &codec)
{
    // FFmpeg's names, as ffprobe gives them; each checked with the player's pullup on woven
    // top-first and bottom-first video
    static const QStringList bottomFirst {
        u"ffv1"_s, u"prores"_s, u"huffyuv"_s, u"ffvhuff"_s, u"utvideo"_s, u"mjpeg"_s, u"v210"_s};
    return bottomFirst.contains(codec) ? FieldOrder::BottomFirst : FieldOrder::Unknown;
}

bool codecMisleadsThePairing(const QString &codec, FieldOrder content)
{
    const FieldOrder pairing = playerPairingOrder(codec);
    return pairing != FieldOrder::Unknown
        && (content == FieldOrder::TopFirst || content == FieldOrder::BottomFirst)
        && content != pairing;
}
