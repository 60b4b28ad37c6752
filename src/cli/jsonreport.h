#pragma once

#include <QJsonObject>

struct SourceResult;

// A source as one JSON object: its path; its verdict, the deciding step and the verdict's family,
// or its error; what the source is and what of it was analysed; the statistics of both passes, the
// figures that compared them, and the insight (its timeline, with the figures of every window when
// withWindows).
QJsonObject sourceJson(const SourceResult &result, bool withWindows);
