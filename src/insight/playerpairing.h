#pragma once

#include "insight/fieldorder.h"

#include <QString>

#include <optional>

// The order in which the player's filter pairs a codec's fields, where it is not the header's:
// MPlayer's FFmpeg decoders of these intra-only codecs (FFV1, ProRes, HuffYUV, Ut Video, MJPEG,
// v210) hand it pictures without the top-first flag, whatever the stream or its frames say,
// and the filter then takes every frame bottom field first. MPEG-2 and H.264, even coded intra
// only, DV and raw video pair as their headers say. Unknown elsewhere.
FieldOrder playerPairingOrder(const QString &codec);

// Fields paired in this order (unknown: none known) cross the frames of content of this order
// (idet's): top-first video of these codecs woven bottom-first pairs across frames, which the
// passes take for progressive or telecined frames
bool pairingMisleads(FieldOrder pairing, FieldOrder content);

// The order the players are told to pair a codec's fields in (MPlayer's -field-dominance), so
// that they pair them as the content is woven: the order the stream declares, for a codec whose
// decoder gives the filter no field flags (playerPairingOrder); unknown where it declares none,
// or where the decoder's flags are followed
FieldOrder dominanceFor(const QString &codec, std::optional<FieldOrder> declared);
