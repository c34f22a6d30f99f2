/*
 * Gives the end-to-end tests their host file helpers and a fixture that runs the vtlextract
 * program and returns its result. SetUp makes root_ before each test, CopyOfSample fills it,
 * Extract hands it to each run, and TearDown removes it. Json goes through Extract, so both start
 * the same binary with the same directory. Tree reads through ReadFile, so comparing two trees
 * compares bytes as well as names.
 */
#include "tests/vtlextract/set_fixture.h"

#include <array>
#include <fstream>
#include <iterator>

#include <openssl/evp.h>

#include "tests/support/fresh_directory.h"

namespace vtlextract::testing {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sha256(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // SHA-256 gives 32 bytes, so the text has 64 digits, high half first: 0xF4 becomes "f4".
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            out[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
        }
    }
    return out;
}

fs::path SampleDisk(int n) {
    return fs::path(SAMPLE_DISKETTES) / ("disk" + std::to_string(n));
}

std::vector<std::string> SampleDisks() {
    return {SampleDisk(1).string(), SampleDisk(2).string(), SampleDisk(3).string()};
}

void SetTest::SetUp() {
    root_ = vt::testing::FreshTestDirectory("vtlextract");
}

void SetTest::TearDown() {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

vt::testing::ProgramResult SetTest::Extract(const std::vector<std::string>& args) {
    return vt::testing::RunProgram(VTLEXTRACT_BINARY, args, root_, root_);
}

nlohmann::json SetTest::Json(const std::vector<std::string>& args, int* status) {
    std::vector<std::string> all = {"--json"};
    all.insert(all.end(), args.begin(), args.end());
    const vt::testing::ProgramResult r = Extract(all);
    if (status != nullptr) {
        *status = r.status;
    }
    // Exceptions are off here: output that is not JSON gives a discarded value, so a caller checks
    // is_object() before it indexes.
    return nlohmann::json::parse(r.out, nullptr, false);
}

std::vector<std::string> SetTest::CopyOfSample(const std::string& name) {
    std::vector<std::string> disks;
    for (int n = 1; n <= 3; ++n) {
        const fs::path to = root_ / name / ("disk" + std::to_string(n));
        // Only the parent is made; the copy creates the diskette's own directory.
        fs::create_directories(to.parent_path());
        fs::copy(SampleDisk(n), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        disks.push_back(to.string());
    }
    return disks;
}

}  // namespace vtlextract::testing
