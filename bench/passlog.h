#pragma once

#include <QByteArray>
#include <QString>

// A feature film of about two hours at 29.97 frames per second
constexpr int twoHourFrames = 216000;

// The pass log of a long source, made from the recorded output of a short one: the player's
// start-up text, then the recorded frames again and again, each status update numbered as the
// frame it stands for (so that the position keeps rising), then the recorded end. A frame is one
// status update; its filter lines follow it as they did in the recording.
QByteArray repeatedPassLog(const QByteArray &recorded, int frames);

// The recorded output of real MPlayer 1.x on one second of a telecined clip, pass 1 or 2
QByteArray recordedPassOutput(int pass);

// The pass log of a two-hour telecined source, pass 1 or 2
QByteArray twoHourPassLog(int pass);

// Writes the two-hour log of a pass to a file; gives false when it cannot
bool writeTwoHourPassLog(int pass, const QString &path);
