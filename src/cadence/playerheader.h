#pragma once

#include <QByteArrayView>
#include <QSize>

#include <optional>

// What the player writes of the video it plays, besides the filter's lines, before the first of
// them: its frame rate, the picture its decoder hands the filters, and whether it decoded one.
struct PlayerHeader
{
    // The frame rate of the demuxer's header line "VIDEO:  MPEG2  720x480  (aspect 1)  29.970
    // fps ...", else of its stream line "[V] filefmt:2  fourcc:0x10000002  size:720x480
    // fps:29.970 ..."
    std::optional<double> fps;
    // "VDec: vo config request - 800 x 450 (...)": the decoder has made a picture of that size
    QSize picture;
    bool decodedPicture() const { return picture.isValid(); }
    // A header or stream line came: the player found a video stream to play
    bool videoStream = false;

    void read(QByteArrayView line);

private:
    std::optional<double> m_streamFps; // of the stream line, until a header line gives one
};

// The frame rate of a probe's "ID_VIDEO_FPS=29.970" line, of the player's header line
// "VIDEO:  MPEG2  720x480  (aspect 1)  29.970 fps  9000.0 kbps", or of its stream line
// "[V] filefmt:2  fourcc:0x10000002  size:720x480  fps:29.970  ftime:=0.0334"; none for other
// lines. The rounded NTSC rates (23.976, 29.970, 59.940) are taken as the exact ones
// (30000/1001 ...).
std::optional<double> fpsOfProbeLine(QByteArrayView line);
std::optional<double> fpsOfVideoHeader(QByteArrayView line);
std::optional<double> fpsOfStreamLine(QByteArrayView line);
// A rate as ffprobe writes it, such as "30000/1001", or a plain number
std::optional<double> fpsOfRate(QByteArrayView rate);
