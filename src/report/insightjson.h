#pragma once

#include "insight/insight.h"

#include <QJsonObject>

// The insight object of a source's JSON; per-window figures only when withWindows
QJsonObject insightJson(const Insight &insight, bool withWindows);
