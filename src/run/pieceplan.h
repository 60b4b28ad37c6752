#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// A keyframe of the source: the frame it shows, counted in display order from the video's first,
// and the byte its packet starts at, where a player started with -sb lands exactly on it
struct Keyframe
{
    qint32 frame = 0;
    qint64 bytePosition = 0;
    double time = 0.0; // its timestamp, as the player's status lines show it
};

// The source's keyframes, from ffprobe's packet index (keyframeIndexCommand)
struct KeyframeIndex
{
    double fps = 0.0; // the stream's frame rate; 0 when the index gave none
    std::vector<Keyframe> keyframes; // by rising frame
    qint32 frames = 0; // the frames the packets' times span
    double firstTime = 0.0; // the earliest packet's timestamp, frame 0's
    QByteArray codec; // FFmpeg's name of the stream's codec ("mpeg2video", "h264"), if given
};

// Reads lines such as "stream,mpeg2video,30000/1001,..." and "packet,0.533367,27,K_". A packet
// without a time or a byte position (some streams have a few) cannot start a piece and is passed
// over.
KeyframeIndex keyframeIndexOf(QByteArrayView output);

// One piece of a pass over a long source: played from a keyframe a little before its share, it
// gives the share from its seam to the next piece's, and a little past that for the overlap.
struct PiecePlan
{
    qint32 firstFrame = 0; // the keyframe it is started on
    qint64 bytePosition = 0; // that keyframe's byte (-sb)
    double time = 0.0; // that keyframe's timestamp
    // Of a range of a spread share: where a player that seeks by time is asked to start so that
    // it lands on the keyframe (-ss, counted from the first timestamp; see planSpread)
    double seekSeconds = 0.0;
    qint32 seamFrame = 0; // where its share begins
    qint32 endFrame = 0; // where its share ends, the next piece's seam
    qint32 playedFrames = 0; // from firstFrame on (-frames); 0 for the last piece: to the end
};

struct PieceRules
{
    double leadSeconds = 2.0; // a piece starts at least this long before its seam
    double overlapSeconds = 0.5; // and is played this long past the next piece's seam
    double shortestSeconds = 10.0; // no piece is given a shorter share
};

// Splits the frames up to endFrame into at most count shares of about equal length, each played
// by a piece started on the last keyframe at least the lead before its seam. The first piece
// starts at the source's beginning. A source too short to share, or an index without frame rate
// or keyframes, gives one piece over the whole.
std::vector<PiecePlan> planPieces(
    const KeyframeIndex &index, int count, qint32 endFrame, const PieceRules &rules = {});

struct SpreadRules
{
    double shortestSeconds = 5.0; // no range is shorter: a few of the insight's windows
    double warmUpSeconds = 0.25; // played before a range's frames, while the filter locks on
    double tailSeconds = 0.5; // played past its frames, which the filter gives out late
    double seekLeadSeconds = 0.25; // a seek by time asks this much before the keyframe, at most
};

// A share of the source taken across it rather than from its start: count ranges of equal
// length that add up to shareFrames, each in the middle of one of count equal slices of the
// source, each played by a piece started on the last keyframe at least the warm-up before its
// frames. A range's frames are [seamFrame, endFrame); playedFrames reach past them by the tail.
// Fewer ranges where they would be shorter than the rules allow; a range whose keyframe lies
// further before it than its length (or 10 s) is left out; none (an empty plan) where not two
// are left or the index lacks a frame rate or keyframes. A player that seeks by time goes to the
// first keyframe at or after the time asked: each range's seekSeconds lies before its keyframe
// by the seek lead, or by less than half the way back to the keyframe before.
std::vector<PiecePlan> planSpread(
    const KeyframeIndex &index, int count, qint32 shareFrames, const SpreadRules &rules = {});
