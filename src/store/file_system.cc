/*
 * Implements the file seam over POSIX calls. The base File builds exact reads and a chunked copy
 * on the virtual Read and Write. PosixFile wraps one descriptor, which it closes in its
 * destructor, and retries calls interrupted by a signal. PosixFileSystem opens files and handles
 * names, and Default hands out its single instance. Open reports failure by returning nullptr; the
 * later calls throw IoError with the path and the system's error text.
 */
#include "store/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "store/dataset_paths.h"
#include "store/io_error.h"

namespace jb {

void File::ReadExactly(void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        std::size_t n = Read(out + done, size - done);
        // A read of 0 before `size` bytes means the file ended early; a short read that is not 0
        // just loops for the rest.
        if (n == 0) throw IoError(Path(), "Read beyond end of file");
        done += n;
    }
}

void File::CopyFrom(File& source, std::int64_t offset, std::int64_t length) {
    constexpr std::int64_t kPiece = 1 << 20;
    // The buffer is at most 1 MiB and smaller for short copies: 300 bytes allocate 300, while 5
    // MiB reuse one 1 MiB buffer five times.
    std::vector<char> buffer(static_cast<std::size_t>(std::min(length, kPiece)));
    // Only the source is positioned; the bytes land at this file's current position.
    source.Seek(offset);
    while (length > 0) {
        const auto n = static_cast<std::size_t>(std::min(length, kPiece));
        source.ReadExactly(buffer.data(), n);
        Write(buffer.data(), n);
        length -= static_cast<std::int64_t>(n);
    }
}

namespace {

// Must run right after the failing call, before anything else can change errno.
std::string SystemError(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

class PosixFile final : public File {
public:
    PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override { ::close(fd_); }

    std::size_t Read(void* buffer, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(fd_, buffer, size);
            // 0 is passed on as end of file for ReadExactly to judge; EINTR repeats the whole
            // read.
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throw IoError(path_, SystemError("Read failed"));
        }
    }

    void Write(const void* buffer, std::size_t size) override {
        const auto* in = static_cast<const char*>(buffer);
        while (size > 0) {
            ssize_t n = ::write(fd_, in, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw IoError(path_, SystemError("Write failed"));
            }
            in += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void Seek(std::int64_t offset) override {
        if (offset < 0 || ::lseek(fd_, offset, SEEK_SET) < 0) throw IoError(path_, SystemError("Seek failed"));
    }

    void SeekToEnd() override {
        if (::lseek(fd_, 0, SEEK_END) < 0) throw IoError(path_, SystemError("Seek failed"));
    }

    std::int64_t Size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw IoError(path_, SystemError("Size failed"));
        return st.st_size;
    }

    void CopyFrom(File& source, std::int64_t offset, std::int64_t length) override {
        auto* posix = dynamic_cast<PosixFile*>(&source);
        if (!posix || !copyRangeWorks_) return File::CopyFrom(source, offset, length);
        // copy_file_range moves `from` on as it copies, so a fallback resumes at the first byte
        // not yet copied; the null destination offset makes this file's own position move.
        loff_t from = offset;
        while (length > 0) {
            const ssize_t n =
                ::copy_file_range(posix->fd_, &from, fd_, nullptr, static_cast<std::size_t>(length), 0);
            if (n > 0) {
                length -= n;
                continue;
            }
            // 0 means the source ended before `length` bytes were copied.
            if (n == 0) throw IoError(source.Path(), "Read beyond end of file");
            if (errno == EINTR) continue;
            // Not offered between these files (another file system, an old kernel): the bytes go
            // through the program. Nothing was copied by the failed call.
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
                // Remembered for this file, so its later copies skip the system call at once.
                copyRangeWorks_ = false;
                return File::CopyFrom(source, from, length);
            }
            throw IoError(path_, SystemError("Copy failed"));
        }
    }

    void StartSync() override {
        // Only a hint: a file system that cannot start write-back early syncs all at Sync.
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    void Sync() override {
        // The data and what is needed to read it back (its size), without the other metadata.
        int result;
        do {
            result = ::fdatasync(fd_);
        } while (result != 0 && errno == EINTR);
        if (result != 0) throw IoError(path_, SystemError("Sync failed"));
    }

    const std::string& Path() const override { return path_; }

private:
    int fd_;
    std::string path_;
    bool copyRangeWorks_ = true;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        // O_CLOEXEC keeps the descriptor out of any program this process starts.
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::kRead: flags |= O_RDONLY; break;
            case OpenMode::kReadWrite: flags |= O_RDWR; break;
            case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        }
        int fd;
        do {
            // 0666 matters only when kCreate makes a new file, and the process's umask narrows it.
            fd = ::open(path.c_str(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return nullptr;
        struct stat st {};
        // A folder can be opened read-only, so it is turned away here and Open returns nullptr for
        // it as for a missing file.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixFile>(fd, path);
    }

    bool Exists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    std::int64_t FileSize(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return -1;
        return st.st_size;
    }

    void Rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) throw IoError(from, SystemError(("Rename to " + to + " failed").c_str()));
    }

    void Link(const std::string& from, const std::string& to) override {
        if (::link(from.c_str(), to.c_str()) != 0) throw IoError(from, SystemError(("Link to " + to + " failed").c_str()));
    }

    // errno is looked at only when unlink failed, because || stops at a success.
    bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

    void SyncFolder(const std::string& path) override {
        std::string folder = FolderOf(path);
        // An empty folder part is taken as the working directory.
        if (folder.empty()) folder = ".";
        int fd;
        do {
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) throw IoError(folder, SystemError("Folder could not be opened to sync"));
        int result = ::fsync(fd);
        // Some file systems cannot sync a folder (EINVAL): their renames are as durable as they get.
        const bool failed = result != 0 && errno != EINVAL;
        // The message is built before close, which may overwrite errno.
        const std::string error = failed ? SystemError("Folder sync failed") : std::string();
        ::close(fd);
        if (failed) throw IoError(folder, error);
    }
};

}  // namespace

FileSystem& FileSystem::Default() {
    // A function-local static: made once on first call, thread-safely, and shared by every caller.
    static PosixFileSystem instance;
    return instance;
}

}  // namespace jb
