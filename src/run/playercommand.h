#pragma once

#include "insight/fieldorder.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

struct Player;

// Container rules by file-name ending, compared without regard to letter case.
bool isSfd(QString path);
bool isTransportStream(QString path);
bool isMatroska(QString path);
bool isMov(QString path);
// Whether a player started with -sb on a keyframe's byte lands on that keyframe: in MPEG program
// and transport streams it does; in MP4 and Matroska the byte leads elsewhere
bool startsOnKeyframeBytes(const QString &path);
// Whether MPlayer 1.x started with -ss a little before a keyframe's time lands on that keyframe:
// in MP4, QuickTime and Matroska (WebM) it does, libavformat's demuxers going to the first
// keyframe at or after the time asked; AVI's own demuxer lands on the keyframe nearest it
bool startsOnKeyframeTimes(const QString &path);

// The demuxer options that the container rules give a source, in command order.
QStringList containerOptions(const QString &path);

// Replaces path by its short (8.3) form where the platform has one; leaves it unchanged
// elsewhere and whenever the short form cannot be had.
void toShortPath(QString &path);

// A player command as a list of items, some of which hold blanks ("-frames 0"). The items joined
// with blanks are the command the log shows; the program receives them split at their blanks,
// except the source path, which is always exactly one argument whatever it holds, and always
// names a file (a relative path that begins with "-" is given as "./-…").
struct PlayerCommand
{
    QStringList items; // the first item is the program as the log names it
    int sourceItem = -1; // the item that holds the source path in double quotes
    int threadsItem = -1; // the item "-lavdopts threads=N", if the command has one
    int containerItem = -1; // the first container option, or where they would stand
    int containerItemCount = 0;
    int endItem = -1; // the item "-endpos N", if the command has one
    int filterItem = -1; // the item "-vf ...", if the command has one

    // What the player is started with beside what the log shows. The decoder threads, when they
    // differ from what the log shows (0: as shown):
    int decoderThreads = 0;
    // The source's first timestamp, as the probe found it: MPlayer 1.x stops at -endpos on the
    // stream's own clock, which a broadcast recording starts hours in, or below zero where its
    // clock wraps soon after
    double streamStart = 0.0;
    // The picture the filters are given, when the whole one cannot be (invalid: the whole): the
    // pullup filter takes only heights divisible by four
    QSize filteredPicture;
    // The demuxer that the source's name asks for found no video: the player chooses its own
    bool playerChoosesDemuxer = false;
    // A piece of the pass over a long source: played from this byte, a keyframe's (-sb; 0: from
    // the start), for so many frames (-frames; 0: to the pass's end)
    qint64 startByte = 0;
    int playedFrames = 0;
    // Or from this time, counted from the source's start (-ss), where bytes lead elsewhere
    double startSeconds = 0.0;
    // A range of a share spread across the source: -frames alone ends it, and the share's
    // -endpos, which counts from the start, is left out
    bool endsByFrames = false;
    // The field order the filter is to pair the fields in (-field-dominance: 0 top first, 1
    // bottom first; -1: the decoder's flags, as the log's command leaves it)
    int fieldDominance = -1;

    QString text() const { return items.join(u' '); }
    // Whether the item is a container option that names a demuxer ("-demuxer mkv")
    bool isDemuxerItem(int i) const;
    // Whether the container options name a demuxer, rather than leave it to the player
    bool forcesDemuxer() const;
    // The program to start: the found player, by the path it was found at (the log shows the
    // command's own first item)
    QString program(const Player &player) const;
    QStringList arguments(const Player &player) const;
};

// Pass 2's chain as MPlayer 1.x is given it: the linear blend of luma alone, then pullup
inline const QString lumaOnlyBlendChain = QStringLiteral("pp=lb:y,pullup");

// The identify run that reads a source's duration.
PlayerCommand grabLengthCommand(const QString &path);

// Whether percent asks for part of each source, strictly between 0 and 100: a run then probes
// every source's duration before its passes, and each pass stops at that share.
bool analysesPartOfEachSource(double percent);

// The end position in whole seconds of a pass that analyses percent of a source of the given
// length in seconds; none when the whole source is to be played.
std::optional<int> endPosition(double percent, double length);

// Pass 1 plays the source through the pullup filter, pass 2 through linear blend and pullup.
PlayerCommand analyseCommand(
    const QString &source, int pass, double percent, double length, int threadCount);

// MPlayer's -field-dominance for a field order: 0 top first, 1 bottom first, -1 for any other
int fieldDominanceOf(FieldOrder order);

// The decoder threads that the log's commands show: the processors the system reports, at least 1.
int decoderThreadCount();

// The decoder threads of a player whose decoder threads by frames (H.264, HEVC), or whose codec
// is not known: the count past which a 1080i H.264 pass gets no faster, measured with
// bench/decoder-threads.sh (30 s of 1080i H.264 on 15 processors: pass 1 7.2 s at 1 thread,
// 1.9 s at 6, no faster at 8; processor time 7.2 s against 7.9 s)
constexpr int frameThreadedDecoderThreads = 6;

// The decoder threads a player is started with, by the video's codec as ffprobe names it (empty:
// not known), never by the processors or by what else runs: a frame-threaded decoder writes its
// status lines by its threads, and damaged MPEG-2 is concealed by slices, so that a source's
// figures would follow the machine and --jobs. MPEG-1 and MPEG-2 get one thread, which gives the
// same lines at less processor time; every other codec frameThreadedDecoderThreads.
int decoderThreadsFor(QStringView codec);
