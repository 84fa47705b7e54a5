#pragma once
// Whole reads and writes on a non-blocking socket with a deadline; a stop descriptor
// that becomes readable ends the wait at once.
#include <chrono>
#include <cstddef>

namespace lk::lq {

enum class TIoStatus { ioOk, ioClosed, ioTimeout, ioStopped, ioError };

using TDeadline = std::chrono::steady_clock::time_point;

TIoStatus ReadFull(int fd, char* data, size_t size, TDeadline deadline, int stop_fd = -1);
TIoStatus WriteFull(int fd, const char* data, size_t size, TDeadline deadline, int stop_fd = -1);

// Sets O_NONBLOCK; false on failure.
bool SetNonBlocking(int fd);

}  // namespace lk::lq
