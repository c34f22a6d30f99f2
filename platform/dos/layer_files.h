// The files of a layer over a drive: their bytes, held in memory while the layer's files all
// together fit in a bound, else in unlinked files of a scratch directory made when first needed
// (and removed with the layer); and the open files the layer gives out. Private to
// platform/dos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/unique_fd.h"

namespace dos::detail {

// A number no other entry or drive of the process is given.
uint64_t NewLayerId();

// The memory the layer's files use, and the scratch directory they move to past it.
struct LayerSpace {
    // The bytes the layer's files may hold in memory, all together.
    static constexpr uint64_t kMemoryBytes = 64ull * 1024 * 1024;

    // A mkdtemp template; empty: none, the files stay in memory whatever they hold.
    std::filesystem::path scratchTemplate;
    std::string scratch;  // made once needed
    uint64_t inMemory = 0;
    // The bytes the layer adds to the drive below (less those it takes away).
    int64_t added = 0;

    LayerSpace() = default;
    ~LayerSpace();
    LayerSpace(const LayerSpace&) = delete;
    LayerSpace& operator=(const LayerSpace&) = delete;

    // A new unlinked file in the scratch directory; invalid with errno set.
    UniqueFd NewFile();
};

// The bytes of a file of the layer, its attribute and time: in memory, or in a scratch file
// once the layer's memory is used up.
struct LayerContent {
    std::shared_ptr<LayerSpace> space;
    std::vector<std::byte> memory;
    UniqueFd file;
    uint64_t size = 0;
    bool readOnly = false;
    uint16_t date = 0;
    uint16_t time = 0;
    uint64_t id = NewLayerId();

    explicit LayerContent(std::shared_ptr<LayerSpace> s);
    ~LayerContent();
    LayerContent(const LayerContent&) = delete;
    LayerContent& operator=(const LayerContent&) = delete;

    // The count read at `at` (0 at the end), or -1 with the error set.
    int64_t ReadAt(uint64_t at, std::span<std::byte> buffer) const;
    // Writes all of data at `at`; false with the error set (DiskFull: the scratch disk is full).
    bool WriteAt(uint64_t at, std::span<const std::byte> data);
    // Cuts or extends (with zeros) to length bytes; false with the error set.
    bool Resize(uint64_t length);

  private:
    void Touch();
    // Moves the bytes into a scratch file; false with the error set.
    bool Spill();
    // Makes room for `length` bytes; false with the error set.
    bool Reserve(uint64_t length);
    void Grow(uint64_t end);
};

// An open file over the bytes of a file of the layer.
std::unique_ptr<DriveFile> OpenLayerFile(std::shared_ptr<LayerContent> content);

}  // namespace dos::detail
