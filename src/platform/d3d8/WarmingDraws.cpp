/*
 * Defines the one warming switch, off at first, and signature set.
 */
#include "platform/d3d8/WarmingDraws.h"

bool WarmingDraws::on = false;
std::unordered_set<uint64_t> WarmingDraws::drawn;
