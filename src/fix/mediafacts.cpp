/*
 * Turns ffprobe's JSON into plain values about a file and its streams. mediaProbeCommand gives the
 * command line, mediaFactsOf reads the text it printed, and the small helpers above it turn
 * fractions, times and tags into numbers and strings. A value that is missing or unreadable
 * becomes 0 or an empty string rather than an error, so callers test for those.
 */
#include "mediafacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// "30000/1001", "25/1"; 0 for "0/0" or no fraction
double rateOf(const QString &fraction)
{
    const qsizetype slash = fraction.indexOf(u'/');
    if (slash < 0)
        return fraction.toDouble();
    // "30000/1001" gives about 29.97; "0/0" has no positive denominator and gives 0 instead of a
    // division by zero.
    const double denominator = fraction.sliced(slash + 1).toDouble();
    return denominator > 0.0 ? fraction.first(slash).toDouble() / denominator : 0.0;
}

// "1.234000", or Matroska's tag "00:00:01.234000000"; 0 for "N/A"
double secondsOf(const QString &text)
{
    const QStringList parts = text.split(u':');
    double seconds = 0.0;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok)
            return 0.0;
        // Each colon moves what came before up by a factor of 60: "01:02:03.5" goes 1, then 62,
        // then 3723.5. Text without a colon is taken as seconds at once.
        seconds = seconds * 60.0 + value;
    }
    return seconds;
}

// FFmpeg writes "unknown" where a tag is not set: nothing to keep
QString tagOf(const QJsonObject &stream, const char *key)
{
    const QString value = stream.value(QLatin1String(key)).toString();
    return value == u"unknown" ? QString() : value;
}

} // namespace

// The pointer leads into streams, so it holds only while that list lives unchanged.
const MediaStream *MediaFacts::video() const
{
    for (const MediaStream &stream : streams) {
        if (stream.type == u"video")
            return &stream;
    }
    return nullptr;
}

QList<MediaStream> MediaFacts::streamsOf(const QString &type) const
{
    QList<MediaStream> found;
    for (const MediaStream &stream : streams) {
        if (stream.type == type)
            found.append(stream);
    }
    return found;
}

double MediaFacts::videoDuration() const
{
    const MediaStream *stream = video();
    return stream && stream->duration > 0.0 ? stream->duration : duration;
}

ToolCommand mediaProbeCommand(const QString &ffprobe, const QString &path)
{
    // Without -count_packets there is no nb_read_packets for mediaFactsOf to read, and every
    // packet count would be 0.
    return {ffprobe,
        {u"-v"_s, u"error"_s, u"-count_packets"_s, u"-show_streams"_s, u"-show_format"_s, u"-of"_s,
            u"json"_s, ffmpegFileArgument(path)}};
}

MediaFacts mediaFactsOf(QByteArrayView ffprobeJson)
{
    // Text that is no JSON object leaves an empty root, and so facts without streams and with a
    // duration of 0.
    const QJsonObject root = QJsonDocument::fromJson(ffprobeJson.toByteArray()).object();
    MediaFacts facts;
    facts.duration = secondsOf(root.value(u"format").toObject().value(u"duration").toString());
    for (const QJsonValue &value : root.value(u"streams").toArray()) {
        const QJsonObject s = value.toObject();
        MediaStream stream;
        stream.type = s.value(u"codec_type").toString();
        stream.codec = s.value(u"codec_name").toString();
        stream.duration = secondsOf(s.value(u"duration").toString());
        // Matroska gives no duration in the stream itself but in its DURATION tag, written with
        // hours and minutes.
        if (stream.duration <= 0.0)
            stream.duration = secondsOf(s.value(u"tags").toObject().value(u"DURATION").toString());
        // ffprobe writes this count as a JSON string, hence the way through text; a missing one
        // gives 0.
        stream.packets = s.value(u"nb_read_packets").toString().toLongLong();
        // The base rate: AVI's average counts its fields where the stream is interlaced
        stream.rate = rateOf(s.value(u"r_frame_rate").toString());
        if (stream.rate <= 0.0)
            stream.rate = rateOf(s.value(u"avg_frame_rate").toString());
        stream.pixelFormat = s.value(u"pix_fmt").toString();
        const QString aspect = s.value(u"sample_aspect_ratio").toString();
        // 0:1 stands for an unknown aspect and 1:1 for square pixels; both leave the field empty.
        if (aspect != u"0:1" && aspect != u"1:1")
            stream.sampleAspect = aspect;
        stream.colourRange = tagOf(s, "color_range");
        stream.colourSpace = tagOf(s, "color_space");
        stream.colourPrimaries = tagOf(s, "color_primaries");
        stream.colourTransfer = tagOf(s, "color_transfer");
        for (const QJsonValue &side : s.value(u"side_data_list").toArray()) {
            const QJsonObject data = side.toObject();
            if (data.contains(u"rotation"))
                stream.rotation = data.value(u"rotation").toInt();
        }
        facts.streams.append(stream);
    }
    return facts;
}

QString ffmpegFileArgument(const QString &path)
{
    return u"file:"_s + path;
}
