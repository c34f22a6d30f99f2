// The DOS file services of a diskette image drive on any directory entries and any search
// patterns and names: the input is cut at the first "\n--next--\n" into lines of requests and
// the bytes of the root directory (and after it a subdirectory in cluster 2) of a 160K FAT12
// diskette whose other clusters each hold one sector of data. Each request line is a pattern
// searched for with FindFirst and FindNext (the line's first character chooses the attributes)
// and a name opened, read and asked about. The services answer without crashing; every name a
// search lists is a plain DOS name that the pattern matches and that can be found again by it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/input_pieces.h"
#include "fuzz/scratch_path.h"
#include "platform/dos/dos.h"
#include "tests/support/machine/test_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kSectors = 80;              // a volume of 40K laid out as a 160K diskette
constexpr std::size_t kRootOffset = 3 * kSector;  // after the boot sector and two FATs of one
constexpr std::size_t kRootBytes = 4 * kSector;   // 64 entries
constexpr std::size_t kDataOffset = kRootOffset + kRootBytes;
constexpr std::size_t kClusters = kSectors - kDataOffset / kSector;
constexpr std::size_t kMaxRequests = 8;
constexpr int kMaxListed = 200;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The diskette before the input's entries: a boot sector, FATs in which every cluster is a file
// of its own, and data.
std::vector<char> BaseImage() {
    std::vector<char> image(kSectors * kSector, 0);
    const uint8_t boot[] = {0xEB, 0x3C, 0x90, 'V',  'T',  'L',  'F',  'U',  'Z',  'Z',
                            ' ',  0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0x40, 0x00, 0x50,
                            0x00, 0xFE, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00};
    std::copy(std::begin(boot), std::end(boot), image.begin());
    image[510] = static_cast<char>(0x55);
    image[511] = static_cast<char>(0xAA);
    for (std::size_t fat = 0; fat < 2; ++fat) {
        char* f = image.data() + (1 + fat) * kSector;
        f[0] = static_cast<char>(0xFE);
        f[1] = static_cast<char>(0xFF);
        f[2] = static_cast<char>(0xFF);
        for (std::size_t c = 2; c < kClusters + 2 && c * 3 / 2 + 1 < kSector; ++c) {
            const std::size_t at = c * 3 / 2;
            if (c % 2 == 0) {
                f[at] = static_cast<char>(0xFF);
                f[at + 1] = static_cast<char>((f[at + 1] & 0xF0) | 0x0F);
            } else {
                f[at] = static_cast<char>((f[at] & 0x0F) | 0xF0);
                f[at + 1] = static_cast<char>(0xFF);
            }
        }
    }
    for (std::size_t i = kDataOffset; i < image.size(); ++i) {
        image[i] = static_cast<char>('A' + i % 26);
    }
    return image;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < kMaxRequests) {
        const std::size_t cut = text.find('\n');
        lines.emplace_back(text.substr(0, cut));
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    }
    return lines;
}

bool IsPlainDosName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        ext.find('.') != std::string_view::npos) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?';
    });
}

// Searches for a pattern; every name found is plain and is found again when searched for by
// itself in the same directory.
void Search(const std::string& directory, const std::string& pattern, unsigned attrib) {
    dos::FindData found;
    int listed = 0;
    for (int r = dos::FindFirst(directory + pattern, attrib, found); r == 0 && listed < kMaxListed;
         r = dos::FindNext(found), ++listed) {
        Check(IsPlainDosName(found.name));
        Check((found.attrib & dos::kAttrDirectory) == 0 || (attrib & dos::kAttrDirectory) != 0);
        const std::size_t cut = pattern.find_last_of("\\:");
        const std::string within = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
        dos::FindData again;
        Check(dos::FindFirst(directory + within + found.name, attrib, again) == 0);
    }
}

// Opens a name, reads it whole (bounded by the diskette) and asks about it.
void Touch(const std::string& path) {
    (void)dos::Access(path, 0);
    (void)dos::IsDirectory(path);
    (void)dos::FullPath(path);
    dos::File file(dos::Open(path, dos::kRead));
    if (!file) {
        return;
    }
    std::array<std::byte, 4096> buffer;
    int64_t total = 0;
    for (int64_t got; (got = dos::Read(file.get(), buffer)) > 0;) {
        total += got;
        Check(total <= static_cast<int64_t>(kSectors * kSector));
    }
    Check(dos::Open(path, dos::kWrite) == dos::kNoHandle);  // an image is only read
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<char> base = BaseImage();
    static const fuzzing::ScratchPath imageFile("image_drive.img");  // the image the drive reads
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> parts = fuzzing::Pieces(input, 2, true);
    const std::string_view requests = parts[0];
    const std::string_view entries = parts[1];

    std::vector<char> image = base;
    std::copy_n(entries.begin(), std::min(entries.size(), kRootBytes + kSector),
                image.begin() + kRootOffset);
    {
        std::ofstream out(imageFile.path(), std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        if (!out) {
            return 0;  // no scratch space: nothing to try
        }
    }
    static std::optional<vt::testing::TestMachine> machine;
    machine.reset();
    vt::testing::MachineSetup setup;
    setup.drives.floppies['A'].diskettes = {imageFile.path()};
    setup.drives.floppies['A'].media = {dos::image::DisketteMedium{
        .kind = dos::image::DisketteMedium::Kind::RawImage, .path = imageFile.path()}};
    setup.drives.workingDirectory = "A:\\";
    machine.emplace(std::move(setup));

    for (const std::string& line : Lines(requests)) {
        if (line.empty()) {
            continue;
        }
        const unsigned attrib = static_cast<unsigned char>(line[0]) & 0x37;
        const std::string request = line.substr(1);
        for (const std::string& directory : {std::string("A:\\"), std::string()}) {
            Search(directory, request, attrib);
        }
        Touch(request);
        Touch("A:\\" + request);
    }
    Search("A:\\", "*.*", dos::kAttrDirectory | dos::kAttrHidden | dos::kAttrSystem);
    return 0;
}
