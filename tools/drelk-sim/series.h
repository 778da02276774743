// The summary table of a computer-against-computer series.
#pragma once

#include <string>

#include "sim_driver.h"

std::string FormatSeriesSummary(const SeriesStats& stats, int level1, int level2);
