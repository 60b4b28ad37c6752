#pragma once

#include "cadence/lineassembler.h"
#include "cadence/playerheader.h"
#include "insight/insight.h"
#include "run/playercommand.h"

#include <QString>
#include <QStringList>

#include <optional>

// The lines a player writes on its standard error, as far as they can tell why it failed: the
// first few that are not its usual chatter, each cut to a readable length. The rest is read and
// dropped, so that a player that complains about every frame cannot fill the memory.
class PlayerErrors
{
public:
    static constexpr int maxLines = 20;
    static constexpr qsizetype maxLineLength = 300;

    void feed(QByteArrayView read);
    void finish();
    void clear();

    const QStringList &lines() const { return m_lines; }

private:
    void handleLine(QByteArrayView line);

    LineAssembler m_assembler;
    QStringList m_lines;
};

// Why a pass that ended normally put out no filter line, from what its player wrote.
struct PassRefusal
{
    enum class Kind
    {
        TooFewFrames, // the decoder made pictures, too few for the filter to put out one
        PictureHeight, // the filter takes only pictures whose height is divisible by four
        NoVideo, // the player found no video stream
        Unreadable, // anything else
    };
    Kind kind = Kind::Unreadable;
    QString playerSaid; // the player's own line that tells it, if it wrote one

    // The log's and the result's text for the source
    QString message(const QString &source) const;
};

// played: the player wrote status lines, as it does once it plays
PassRefusal refusalOf(const PlayerHeader &header, const QStringList &errors, bool played);

// A command that may get filter lines where the last one got none, and the note that says what
// was done for it
struct PassMend
{
    PlayerCommand command;
    InsightWarning note;
};

// The picture cropped at the bottom to a height the filter takes, when the filter refused the
// height; the player's own demuxer, when the one the file's name asks for found no video. None
// when the refusal cannot be mended, or the command has been mended that way already.
std::optional<PassMend> mendOf(
    const PlayerCommand &command, const PassRefusal &refusal, const PlayerHeader &header);
