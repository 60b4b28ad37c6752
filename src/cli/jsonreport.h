#pragma once

#include <QJsonObject>

struct SourceResult;

// A source as one JSON object: its path; its verdict, the deciding step and the verdict's family,
// or its error; the statistics of both passes and the figures that compared them.
QJsonObject sourceJson(const SourceResult &result);
