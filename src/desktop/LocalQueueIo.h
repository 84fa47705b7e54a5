#pragma once
// Whole reads and writes on a non-blocking socket with a deadline; a stop descriptor
// that becomes readable ends the wait at once.
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace lk::lq {

enum class TIoStatus { ioOk, ioClosed, ioTimeout, ioStopped, ioError };

using TDeadline = std::chrono::steady_clock::time_point;

// Reads what has arrived, at least one byte and at most size, into data; got says how many.
TIoStatus ReadSome(int fd, char* data, size_t size, size_t& got, TDeadline deadline,
                   int stop_fd = -1);
TIoStatus ReadFull(int fd, char* data, size_t size, TDeadline deadline, int stop_fd = -1);
TIoStatus WriteFull(int fd, const char* data, size_t size, TDeadline deadline, int stop_fd = -1);

// The address of a socket file; false when the path is empty or does not fit.
bool UnixAddress(const std::filesystem::path& file, sockaddr_un& address);

// Sets O_NONBLOCK; false on failure.
bool SetNonBlocking(int fd);

}  // namespace lk::lq
