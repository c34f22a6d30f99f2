#include "tools/instpack/cli.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "tools/instpack/dos_name.h"
#include "tools/instpack/special_file.h"

namespace instpack {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage:\n"
    "  instpack --pack INPUT OUTPUT\n"
    "      Packs INPUT into the packed file OUTPUT (type 2).\n"
    "  instpack --archive TYPE OUTPUT [FILE...]\n"
    "      Builds a list archive of the FILEs: TYPE 1 (list archive), 3 (packed list\n"
    "      archive) or 4 (list archive of packed files). Each member is named after its\n"
    "      file, in upper case; the names must be plain DOS names (8.3).\n"
    "  instpack --split TYPE MAXSIZE INPUT OUTPUT...\n"
    "      Splits INPUT into segments of at most MAXSIZE bytes each, header included:\n"
    "      TYPE 16 (split file) or 19 (split packed file; INPUT is packed first). Give\n"
    "      one OUTPUT per segment, or one OUTPUT containing '#', which is replaced by\n"
    "      the segment number (0, 1, ...).\n"
    "  instpack --list FILE...\n"
    "      Shows the header of each special file and what it holds.\n"
    "  instpack --unpack FILE... DEST\n"
    "      Unpacks a packed file, or all segments of a split file in order, into the\n"
    "      file DEST; writes the members of a list archive into the directory DEST.\n"
    "  instpack --help\n"
    "      Shows this text.\n";

// A failure with its message, carried back to RunInstpack.
struct Failure {
    int status;
    std::string message;
};

[[noreturn]] void Fail(std::string message) {
    throw Failure{kExitFailed, std::move(message)};
}
[[noreturn]] void Usage(std::string message) {
    throw Failure{kExitUsage, std::move(message)};
}

Bytes ReadHostFile(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        Fail(path + ": is a directory");
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Fail(path + ": cannot open for reading");
    }
    const std::streamoff size = in.tellg();
    Bytes data(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) {
        Fail(path + ": read failed");
    }
    return data;
}

void WriteHostFile(const std::string& path, std::span<const uint8_t> data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Fail(path + ": cannot open for writing");
    }
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        std::error_code ec;
        fs::remove(path, ec);
        Fail(path + ": write failed");
    }
}

long ParseNumber(const std::string& text, const char* what) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
        Usage(std::string(what) + " must be a number, not \"" + text + "\"");
    }
    return value;
}

void CheckFits32(size_t size, const std::string& path) {
    if (size > INT32_MAX) {
        Fail(path + ": too large for a special file");
    }
}

// Decodes a packed stream (the bytes after a header) or fails naming the file.
Bytes Unpacked(std::span<const uint8_t> stream, const std::string& path) {
    Bytes out;
    switch (lzw::DecodeAll(stream, out)) {
        case lzw::DecodeStatus::Done:
            return out;
        case lzw::DecodeStatus::Truncated:
            Fail(path + ": packed data ends before its end code");
        default:
            Fail(path + ": packed data is damaged");
    }
}

struct SpecialFile {
    std::string path;
    Bytes bytes;
    SpecialHeader header;
    std::span<const uint8_t> Data() const {
        return std::span<const uint8_t>(bytes).subspan(kHeaderSize);
    }
};

SpecialFile ReadSpecialFile(const std::string& path) {
    SpecialFile f{path, ReadHostFile(path), {}};
    const auto header = SpecialHeader::Parse(f.bytes);
    if (!header) {
        Fail(path + ": shorter than a special file header");
    }
    f.header = *header;
    if (f.header.version != kHeaderVersion) {
        Fail(path + ": version " + std::to_string(f.header.version) + ", not " +
             std::to_string(kHeaderVersion));
    }
    if (!IsKnownType(f.header.type)) {
        std::ostringstream s;
        s << path << ": unknown file type 0x" << std::hex << std::uppercase << int{f.header.type};
        Fail(s.str());
    }
    return f;
}

void CheckCompression(const SpecialHeader& header, const std::string& path) {
    if (header.compression != kCompressionLzw) {
        std::ostringstream s;
        s << path << ": unknown compression type 0x" << std::hex << std::uppercase
          << int{header.compression};
        Fail(s.str());
    }
}

// The members of a list archive of any kind, with their installed contents.
std::vector<ArchiveMember> ArchiveMembers(const SpecialFile& f, std::vector<std::string>& notes) {
    Bytes unpackedArchive;
    std::span<const uint8_t> data = f.Data();
    if (f.header.type == kPackedListArchive) {
        CheckCompression(f.header, f.path);
        unpackedArchive = Unpacked(data, f.path);
        if (unpackedArchive.size() < kHeaderSize) {
            Fail(f.path + ": unpacked archive is shorter than its header");
        }
        data = std::span<const uint8_t>(unpackedArchive).subspan(kHeaderSize);
    }
    const ListParse list = ParseListArchive(data);
    if (!list.ok) {
        Fail(f.path + ": " + list.error);
    }
    std::vector<ArchiveMember> members;
    for (const ListedMember& m : list.members) {
        if (m.present < static_cast<size_t>(m.size)) {
            notes.push_back(m.name + ": the archive ends after " + std::to_string(m.present) +
                            " of its " + std::to_string(m.size) + " bytes");
        }
        const auto content = data.subspan(std::min(m.offset, data.size()), m.present);
        if (f.header.type == kArchiveOfPackedFiles) {
            CheckCompression(f.header, f.path);
            if (content.size() < kHeaderSize) {
                Fail(f.path + ": member " + m.name + " is shorter than a packed file header");
            }
            members.push_back(
                {m.name, Unpacked(content.subspan(kHeaderSize), f.path + ": " + m.name)});
        } else {
            members.push_back({m.name, Bytes(content.begin(), content.end())});
        }
    }
    return members;
}

bool IsArchive(uint8_t type) {
    return type == kListArchive || type == kPackedListArchive || type == kArchiveOfPackedFiles;
}

std::string HeaderLine(const SpecialFile& f) {
    std::ostringstream s;
    s << f.path << ": " << TypeName(f.header.type) << ", version " << int{f.header.version}
      << ", compression 0x" << std::hex << std::uppercase << int{f.header.compression} << std::dec
      << ", expanded size " << f.header.expandedSize << ", " << f.bytes.size() << " bytes";
    if (f.header.type == kSplitFile || f.header.type == kSplitPackedFile) {
        s << ", segment " << (f.header.segment & ~kLastSegmentBit)
          << ((f.header.segment & kLastSegmentBit) != 0 ? " (last)" : "");
    }
    return s.str();
}

int List(const std::vector<std::string>& files, std::ostream& out) {
    if (files.empty()) {
        Usage("--list needs at least one FILE");
    }
    for (const std::string& path : files) {
        const SpecialFile f = ReadSpecialFile(path);
        out << HeaderLine(f) << "\n";
        if (f.header.type == kPackedFile) {
            CheckCompression(f.header, path);
            out << "  unpacks to " << Unpacked(f.Data(), path).size() << " bytes\n";
        } else if (IsArchive(f.header.type)) {
            std::vector<std::string> notes;
            const std::vector<ArchiveMember> members = ArchiveMembers(f, notes);
            out << "  " << members.size() << (members.size() == 1 ? " member\n" : " members\n");
            for (const ArchiveMember& m : members) {
                out << "  " << m.name << " " << m.data.size() << "\n";
            }
            for (const std::string& note : notes) {
                out << "  note: " << note << "\n";
            }
        } else {
            out << "  " << f.Data().size() << " bytes of data in this segment\n";
        }
    }
    return kExitOk;
}

void WriteMembers(const std::vector<ArchiveMember>& members, const std::string& archive,
                  const std::string& dir, std::ostream& out) {
    // Member names decide paths: only plain DOS names, checked before anything is written.
    for (const ArchiveMember& m : members) {
        if (!IsPlainDosName(m.name)) {
            Fail(archive + ": member name \"" + m.name + "\" is not a plain DOS file name");
        }
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        Fail(dir + ": cannot make the directory");
    }
    for (const ArchiveMember& m : members) {
        const std::string path = (fs::path(dir) / m.name).string();
        WriteHostFile(path, m.data);
        out << path << " " << m.data.size() << "\n";
    }
}

int Unpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) {
        Usage("--unpack needs a FILE and a DEST");
    }
    const std::string dest = args.back();
    const std::vector<std::string> files(args.begin(), args.end() - 1);
    const SpecialFile first = ReadSpecialFile(files[0]);
    const uint8_t type = first.header.type;
    if (type != kSplitFile && type != kSplitPackedFile && files.size() > 1) {
        Usage("--unpack takes several FILEs only for the segments of a split file");
    }
    if (type == kPackedFile) {
        CheckCompression(first.header, first.path);
        WriteHostFile(dest, Unpacked(first.Data(), first.path));
        return kExitOk;
    }
    if (IsArchive(type)) {
        std::vector<std::string> notes;
        const std::vector<ArchiveMember> members = ArchiveMembers(first, notes);
        for (const std::string& note : notes) {
            err << "instpack: note: " << first.path << ": " << note << "\n";
        }
        WriteMembers(members, first.path, dest, out);
        return kExitOk;
    }
    // Segments: numbered from 0 in order, all of one type, the last one marked.
    Bytes joined;
    SpecialHeader last = first.header;
    for (size_t n = 0; n < files.size(); ++n) {
        const SpecialFile f = n == 0 ? first : ReadSpecialFile(files[n]);
        const unsigned number = f.header.segment & ~kLastSegmentBit;
        const bool isLast = (f.header.segment & kLastSegmentBit) != 0;
        if (f.header.type != type || number != n || (isLast != (n + 1 == files.size()))) {
            Fail(f.path + ": segment " + std::to_string(number) + (isLast ? " (last)" : "") +
                 " out of sequence; give every segment, in order");
        }
        joined.insert(joined.end(), f.Data().begin(), f.Data().end());
        last = f.header;
    }
    if (type == kSplitPackedFile) {
        CheckCompression(last, files.back());
        joined = Unpacked(joined, files[0]);
    }
    WriteHostFile(dest, joined);
    return kExitOk;
}

int Pack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        Usage("--pack needs INPUT and OUTPUT");
    }
    const Bytes data = ReadHostFile(args[0]);
    CheckFits32(data.size(), args[0]);
    WriteHostFile(args[1], MakePackedFile(data));
    return kExitOk;
}

int Archive(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        Usage("--archive needs TYPE and OUTPUT");
    }
    const long type = ParseNumber(args[0], "TYPE");
    if (type != kListArchive && type != kPackedListArchive && type != kArchiveOfPackedFiles) {
        Usage("--archive TYPE must be 1, 3 or 4");
    }
    std::vector<ArchiveMember> members;
    std::set<std::string> names;
    uint64_t total = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string name = UpperDosName(fs::path(args[i]).filename().string());
        if (!IsPlainDosName(name)) {
            Fail(args[i] + ": \"" + name + "\" is not a plain DOS file name (8.3)");
        }
        if (!names.insert(name).second) {
            Fail(args[i] + ": a second member named " + name);
        }
        members.push_back({name, ReadHostFile(args[i])});
        CheckFits32(members.back().data.size(), args[i]);
        total += members.back().data.size();
    }
    CheckFits32(static_cast<size_t>(total), args[1]);
    WriteHostFile(args[1], MakeListArchive(static_cast<uint8_t>(type), members));
    return kExitOk;
}

int Split(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() < 4) {
        Usage("--split needs TYPE, MAXSIZE, INPUT and OUTPUT");
    }
    const long type = ParseNumber(args[0], "TYPE");
    if (type != kSplitFile && type != kSplitPackedFile) {
        Usage("--split TYPE must be 16 or 19");
    }
    const long maxSize = ParseNumber(args[1], "MAXSIZE");
    if (maxSize <= static_cast<long>(kHeaderSize)) {
        Usage("--split MAXSIZE must be more than the 8 header bytes");
    }
    const Bytes data = ReadHostFile(args[2]);
    CheckFits32(data.size(), args[2]);
    const std::vector<Bytes> segments =
        MakeSegments(static_cast<uint8_t>(type), data, static_cast<size_t>(maxSize));
    if (segments.empty()) {
        Fail(args[2] + ": more than " + std::to_string(kMaxSegments) + " segments needed");
    }
    std::vector<std::string> outputs(args.begin() + 3, args.end());
    if (outputs.size() == 1 && outputs[0].find('#') != std::string::npos) {
        const std::string pattern = outputs[0];
        outputs.clear();
        for (size_t n = 0; n < segments.size(); ++n) {
            std::string name;
            for (char c : pattern) {
                name += c == '#' ? std::to_string(n) : std::string(1, c);
            }
            outputs.push_back(name);
        }
    }
    if (outputs.size() != segments.size()) {
        Fail(args[2] + ": makes " + std::to_string(segments.size()) + " segments of at most " +
             std::to_string(maxSize) + " bytes, but " + std::to_string(outputs.size()) +
             " OUTPUT names are given");
    }
    for (size_t n = 0; n < segments.size(); ++n) {
        WriteHostFile(outputs[n], segments[n]);
        out << outputs[n] << " " << segments[n].size() << "\n";
    }
    return kExitOk;
}

}  // namespace

int RunInstpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) {
            Usage("no command given");
        }
        const std::string& command = args[0];
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (command == "--help" || command == "-h") {
            out << kUsage;
            return kExitOk;
        }
        if (command == "--pack") {
            return Pack(rest);
        }
        if (command == "--archive") {
            return Archive(rest);
        }
        if (command == "--split") {
            return Split(rest, out);
        }
        if (command == "--list") {
            return List(rest, out);
        }
        if (command == "--unpack") {
            return Unpack(rest, out, err);
        }
        Usage("unknown command \"" + command + "\"");
    } catch (const Failure& f) {
        err << "instpack: " << f.message << "\n";
        if (f.status == kExitUsage) {
            err << "Try 'instpack --help'.\n";
        }
        return f.status;
    } catch (const std::exception& e) {
        err << "instpack: " << e.what() << "\n";
        return kExitFailed;
    }
}

}  // namespace instpack
