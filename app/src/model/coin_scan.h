#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace kesto {

// The most addresses the bridge searches in one scan job.
inline constexpr std::size_t scanChunkSize = 5000;
// How often a chunk's start is put off while the bridge scans for someone else.
inline constexpr int scanBusyWaitLimit = 20;
// The scans an hour the bridge allows each connection, as its refusal names them.
inline constexpr int scansPerHour = 5;

// The addresses cut into consecutive pieces of at most `scanChunkSize`, in their order; none
// for no addresses.
std::vector<std::vector<QString>> scanChunks(const std::vector<QString>& addresses);

}  // namespace kesto
