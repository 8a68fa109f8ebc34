#pragma once
// Writes call records to a recording file in the background. Append copies a
// record into a ring buffer and returns at once: it never allocates and never
// waits on the disk. A thread writes the buffer out as checksummed chunks when
// enough has gathered (or a second has passed), and Finish writes the rest.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/log_file.hpp"
#include "recording/recording_format.hpp"

namespace recording {
// The file header for a recording of the module at modulePath.
std::string RecordingHeader(std::string_view modulePath);

// Why a recording ended before its session did, as the writing thread reports it.
enum class WriteProblem { Refused, FileSizeLimit, Removed, DiskTooSlow, SizeLimit };
// Called on the writing thread, once per writer at most, with the kind and the
// sentence to report (without the "Recorder: " of the recorder's lines).
using WriteProblemReport = std::function<void(WriteProblem, const std::string& message)>;

class RecordingWriter {
public:
    static constexpr size_t DefaultBufferSize = 2 * 1024 * 1024;

    // Starts the writing thread for file (open, its header written), named path
    // in messages. sizeLimit caps the bytes of call records in the file,
    // alreadyWritten of them by earlier writers; past it the recording ends
    // with an End record. What ends the recording early (a refused write, the
    // process's file-size limit, the file removed, a full buffer, the size
    // limit) goes to report, from the writing thread.
    RecordingWriter(platform::LogFile& file, std::string path, uint64_t sizeLimit, WriteProblemReport report,
                    uint64_t alreadyWritten = 0, size_t bufferSize = DefaultBufferSize);
    // Finishes.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Queues one whole record (at most MaximumRecord bytes). Does nothing once
    // the recording has ended (size limit, a full buffer, a write error, the file removed).
    void Append(const char* record, size_t size) noexcept;
    // Writes everything queued and ends the thread.
    void Finish() noexcept;

    // True once no further record is taken.
    bool Ended() const { return _ended.load(std::memory_order_relaxed); }
    // True when the recording ended because its file was removed: a new one may start at its path.
    bool Removed() const { return _removed.load(std::memory_order_relaxed); }
    // Bytes of call records taken so far, those of earlier writers of the file included.
    uint64_t RecordBytes() const { return _recordBytes; }

private:
    void End(EndReason reason) noexcept;
    // Ends the recording on the writing thread, reporting why.
    void Fail(WriteProblem problem, const std::string& message) noexcept;
    void Put(const char* data, size_t size) noexcept;
    void Run() noexcept;
    void WritePending() noexcept;
    // Reports the End record that Append queued, once, after it was written.
    void ReportEnd() noexcept;
    // Ends the file with an End record where the next chunk would pass the process's file-size limit.
    void StopAtFileSizeLimit() noexcept;

    platform::LogFile& _file;
    std::string _path;
    WriteProblemReport _report;
    std::unique_ptr<char[]> _buffer;
    size_t _bufferSize;
    uint64_t _sizeLimit;
    uint64_t _recordBytes;
    // Written by Append only (head) and by the thread only (tail); both count bytes since the start.
    std::atomic<uint64_t> _head{0};
    std::atomic<uint64_t> _tail{0};
    uint64_t _notifiedAt = 0;
    std::atomic<bool> _ended{false};
    std::atomic<bool> _failed{false};  // the thread writes no more
    std::atomic<bool> _removed{false};
    // The End record Append queued (SizeLimit or DiskTooSlow), reported by the thread.
    std::atomic<int> _endReason{-1};
    bool _endReported = false;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _finishing = false;
    bool _finished = false;
    std::thread _thread;
};
}  // namespace recording
