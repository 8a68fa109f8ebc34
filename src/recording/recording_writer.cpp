/*
 * Moves call records from the host's calls to disk through a ring buffer with one producer and one
 * consumer. Append checks the limits and copies with Put, which advances _head; the thread in Run
 * calls WritePending, which writes the bytes between _tail and _head as one chunk and then
 * advances _tail. Both counters only grow, and their remainder by the buffer size is the place in
 * the ring. When a limit is hit, End queues a closing record and ReportEnd tells the owner;
 * failures on the thread go through Fail. Finish comes after the last Append.
 */
#include "recording/recording_writer.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace recording {
namespace {
// The thread writes once this much has gathered, or after WriteInterval.
constexpr size_t WriteThresholdDivisor = 8;
constexpr auto WriteInterval = std::chrono::seconds(1);
// Room always kept for the End record.
constexpr size_t EndRecordSize = 2;

template <class T>
void PutValue(std::string& out, const T& value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}
}  // namespace

// The body is built first because its size goes before it and its CRC after it. On a 64-bit build
// a 20-byte path gives a body of 4 + 4 + 20 = 28 bytes and a header of 8 + 4 + 4 + 28 + 4 = 48.
std::string RecordingHeader(std::string_view modulePath) {
    std::string body;
    PutValue(body, static_cast<uint32_t>(sizeof(void*) * 8));
    PutValue(body, static_cast<uint32_t>(modulePath.size()));
    body.append(modulePath);
    std::string header(Magic, sizeof Magic);
    PutValue(header, FormatVersion);
    PutValue(header, static_cast<uint32_t>(body.size()));
    header += body;
    PutValue(header, Crc32(body.data(), body.size()));
    return header;
}

// The writer keeps a reference to file, which must outlive it. The buffer may stay uninitialized,
// since only bytes that Put has copied are read. Counting from alreadyWritten makes the size limit
// hold across several writers of one file.
RecordingWriter::RecordingWriter(platform::LogFile& file, std::string path, uint64_t sizeLimit,
                                 WriteProblemReport report, uint64_t alreadyWritten, size_t bufferSize)
    : _file(file),
      _path(std::move(path)),
      _report(std::move(report)),
      _buffer(std::make_unique_for_overwrite<char[]>(bufferSize)),
      _bufferSize(bufferSize),
      _sizeLimit(sizeLimit),
      _recordBytes(alreadyWritten) {
    // Started last, when the members that Run uses are ready.
    _thread = std::thread([this] { Run(); });
}

RecordingWriter::~RecordingWriter() { Finish(); }

// Copies in two pieces where the ring wraps: with a buffer of 100, 5 bytes at place 98 become 2 at
// the end and 3 at the start. The caller has made sure there is room.
void RecordingWriter::Put(const char* data, size_t size) noexcept {
    uint64_t head = _head.load(std::memory_order_relaxed);
    size_t at = static_cast<size_t>(head % _bufferSize);
    size_t first = std::min(size, _bufferSize - at);
    std::memcpy(_buffer.get() + at, data, first);
    std::memcpy(_buffer.get(), data + first, size - first);
    // Published after the copy: the release pairs with the acquire in WritePending, so the thread
    // sees whole records only.
    _head.store(head + size, std::memory_order_release);
    _recordBytes += size;
}

// Needs no check for room, because Append leaves EndRecordSize bytes free under both the size
// limit and the buffer's capacity.
void RecordingWriter::End(EndReason reason) noexcept {
    char record[EndRecordSize] = {static_cast<char>(CallKind::End), static_cast<char>(reason)};
    Put(record, sizeof record);
    _endReason.store(static_cast<int>(reason), std::memory_order_relaxed);
    _ended.store(true, std::memory_order_relaxed);
    _wake.notify_one();
}

// The two flags stop both sides: WritePending writes nothing more and Append takes nothing more.
// The callback and the string may throw, which would terminate the process if it left a noexcept
// function.
void RecordingWriter::Fail(WriteProblem problem, const std::string& message) noexcept {
    _failed.store(true, std::memory_order_relaxed);
    _ended.store(true, std::memory_order_relaxed);
    try {
        if (_report) _report(problem, "the recording " + _path + " " + message);
    } catch (...) {
    }
}

void RecordingWriter::Append(const char* record, size_t size) noexcept {
    if (_ended.load(std::memory_order_relaxed)) return;
    // With a limit of 1000 and 950 bytes taken, a record of 49 would need 950 + 49 + 2 = 1001, so
    // the End record goes in instead and the total stays at 952.
    if (_recordBytes + size + EndRecordSize > _sizeLimit) return End(EndReason::SizeLimit);
    uint64_t head = _head.load(std::memory_order_relaxed);
    // The acquire pairs with the release in WritePending: space counted as free has already been
    // written out and may be overwritten.
    uint64_t used = head - _tail.load(std::memory_order_acquire);
    if (used + size + EndRecordSize > _bufferSize) return End(EndReason::DiskTooSlow);
    Put(record, size);
    // Wake the thread once per threshold's worth; a wake-up lost to the race
    // with its wait only delays the write until the next interval.
    if (head + size - _notifiedAt >= _bufferSize / WriteThresholdDivisor) {
        // Counts from the last wake-up, not from _tail; with the default buffer that is one
        // wake-up per 262144 bytes.
        _notifiedAt = head + size;
        _wake.notify_one();
    }
}

void RecordingWriter::WritePending() noexcept {
    uint64_t tail = _tail.load(std::memory_order_relaxed);
    uint64_t head = _head.load(std::memory_order_acquire);
    // Nothing pending must write nothing: the reader takes a chunk of size 0 for damage.
    if (head == tail || _failed.load(std::memory_order_relaxed)) return;
    size_t size = static_cast<size_t>(head - tail);
    size_t at = static_cast<size_t>(tail % _bufferSize);
    size_t first = std::min(size, _bufferSize - at);
    const char* a = _buffer.get() + at;
    const char* b = _buffer.get();
    // The CRC of the first piece seeds that of the second, giving the checksum of both as one run
    // of bytes. Without a wrap the second piece is empty and leaves the value unchanged.
    uint32_t chunk[2] = {static_cast<uint32_t>(size), Crc32(b, size - first, Crc32(a, first))};
    // Tested for the whole chunk before its first byte is written, so that the limit does not cut
    // a chunk in half.
    if (sizeof chunk + size > _file.Room()) return StopAtFileSizeLimit();
    if (!_file.Write(std::string_view(reinterpret_cast<const char*>(chunk), sizeof chunk)) ||
        !_file.Write(std::string_view(a, first)) || !_file.Write(std::string_view(b, size - first)))
        return Fail(WriteProblem::Refused,
                    "is not written on: the system refuses to write to it (is the disk full?). The calls still "
                    "reach the module, but no more are recorded.");
    // Only now may Append reuse the space; moving _tail before the writes would let it overwrite
    // bytes still being written.
    _tail.store(head, std::memory_order_release);
    // Written on, a file without a name on disk would lose every later call unnoticed.
    if (_file.Removed()) {
        _removed.store(true, std::memory_order_relaxed);
        Fail(WriteProblem::Removed,
             "was removed (the file or its folder) while the host ran. The calls still reach the module, but no "
             "more are recorded until the next Load.");
    }
}

// A negative reason means Append has queued no End record. A failure has already been reported by
// Fail, so this stays silent then and the owner hears of one cause.
void RecordingWriter::ReportEnd() noexcept {
    int reason = _endReason.load(std::memory_order_relaxed);
    if (_endReported || reason < 0 || _failed.load(std::memory_order_relaxed) || !_report) return;
    _endReported = true;
    try {
        if (static_cast<EndReason>(reason) == EndReason::SizeLimit)
            _report(WriteProblem::SizeLimit, "the recording " + _path + " stops at its size limit of " +
                                                 std::to_string(_sizeLimit / (1024 * 1024)) +
                                                 " MB (SizeLimit). The calls still reach the module, but no more "
                                                 "are recorded.");
        else
            _report(WriteProblem::DiskTooSlow,
                    "the recording " + _path +
                        " stops: the disk fell so far behind that the recorder's buffer was full. The calls still "
                        "reach the module, but no more are recorded.");
    } catch (...) {
    }
}

// Writes the closing chunk of 8 + 2 bytes straight to the file, past the ring. The pending records
// that did not fit are dropped, as _tail stays where it is and Fail stops further writing.
void RecordingWriter::StopAtFileSizeLimit() noexcept {
    // The last chunk that fits says why the recording ends there.
    char end[EndRecordSize] = {static_cast<char>(CallKind::End), static_cast<char>(EndReason::FileSizeLimit)};
    uint32_t chunk[2] = {static_cast<uint32_t>(sizeof end), Crc32(end, sizeof end)};
    if (_file.Write(std::string_view(reinterpret_cast<const char*>(chunk), sizeof chunk)))
        _file.Write(std::string_view(end, sizeof end));
    // The message is put together before Fail is entered, so a failed allocation here is outside
    // the reach of its own catch.
    try {
        Fail(WriteProblem::FileSizeLimit, "stops before the file-size limit of the process (" +
                                              std::to_string(_file.Size() + _file.Room()) +
                                              " bytes); the calls still reach the module, but no more are recorded.");
    } catch (...) {
    }
}

// Writes at the threshold, when Finish asks, or when the interval runs out with less gathered. The
// mutex is released during the write, so Finish does not wait for the disk to set its flag.
void RecordingWriter::Run() noexcept {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait_for(lock, WriteInterval, [this] {
            return _finishing || _head.load(std::memory_order_acquire) - _tail.load(std::memory_order_relaxed) >=
                                     _bufferSize / WriteThresholdDivisor;
        });
        // Read before WritePending: a true value means the pass that follows sees everything
        // appended before Finish, so the thread can return after it.
        bool finishing = _finishing;
        lock.unlock();
        WritePending();
        ReportEnd();
        lock.lock();
        if (finishing) return;
    }
}

// Returns when the thread has ended, with the queue written or the recording failed. It must not
// be called from the report callback, which runs on the thread being joined. A second call, such
// as the destructor's after an explicit one, does nothing.
void RecordingWriter::Finish() noexcept {
    if (_finished) return;
    _finished = true;
    {
        // Setting the flag under the mutex keeps it from falling between the thread's test of the
        // condition and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(_mutex);
        _finishing = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}
}  // namespace recording
