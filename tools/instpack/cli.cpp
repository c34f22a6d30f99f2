/*
 * Carries out one instpack command: it finds the command, gathers its operands, runs the operation
 * and turns the outcome into an exit status. Input goes from a host file through a header check to
 * the decoder or the archive parser, and from there to output files or a listing. Operations stop
 * at a failure by storing a status and a message in the Run object and returning false; Finish
 * prints what is stored. The diskette commands return a result of their own, which Dispatch copies
 * into the same two fields. The state is not reset, so a Run serves a single command line.
 */
#include "tools/instpack/cli.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "platform/usage/usage_page.h"
#include "tools/instpack/command_line_help.h"
#include "tools/instpack/diskette_commands.h"
#include "tools/instpack/dos_name.h"
#include "tools/instpack/special_file.h"

namespace instpack {

namespace {

namespace fs = std::filesystem;

struct SpecialFile {
    std::string path;
    Bytes bytes;
    SpecialHeader header;
    // A view into bytes, valid only while this object lives and bytes is not changed. The file
    // must be at least kHeaderSize long, which NotSpecial has to confirm first.
    std::span<const uint8_t> Data() const {
        return std::span<const uint8_t>(bytes).subspan(kHeaderSize);
    }
};

std::string Hex(unsigned value) {
    std::ostringstream s;
    s << std::hex << std::uppercase << value;
    return s.str();
}

bool IsArchive(uint8_t type) {
    return type == kListArchive || type == kPackedListArchive || type == kArchiveOfPackedFiles;
}

std::string HeaderLine(const SpecialFile& f) {
    std::ostringstream s;
    // int{} makes the version print as a number even if its type is a character-sized one.
    s << f.path << ": " << TypeName(f.header.type) << ", version " << int{f.header.version}
      << ", compression 0x" << Hex(f.header.compression) << ", expanded size "
      << f.header.expandedSize << ", " << f.bytes.size() << " bytes";
    // The segment field holds the number and the last-segment mark together, so the mark is masked
    // out before the number is printed.
    if (f.header.type == kSplitFile || f.header.type == kSplitPackedFile) {
        s << ", segment " << (f.header.segment & ~kLastSegmentBit)
          << ((f.header.segment & kLastSegmentBit) != 0 ? " (last)" : "");
    }
    return s.str();
}

// One run of the command line: where messages go, and the first failure met. Every operation
// returns false after recording its failure; RunInstpack prints it.
class Run {
  public:
    // The streams are kept by reference and must outlive the Run.
    Run(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    int Dispatch(const std::vector<std::string>& args);
    int Finish();

  private:
    // Returning false lets a check be written as "condition || Fail(...)". A later call replaces
    // the stored message, which is why callers return as soon as they see false.
    bool Fail(std::string message) {
        status_ = kExitFailed;
        message_ = std::move(message);
        return false;
    }
    // For mistakes in the command line itself: the other status makes Finish add the hint about
    // --help.
    bool Usage(std::string message) {
        status_ = kExitUsage;
        message_ = std::move(message);
        return false;
    }

    bool ReadHostFile(const std::string& path, Bytes& data);
    bool WriteHostFile(const std::string& path, std::span<const uint8_t> data);
    bool ParseNumber(const std::string& text, const char* what, long& value);
    bool FitsSpecialFile(size_t size, const std::string& path);
    bool Unpacked(std::span<const uint8_t> stream, const std::string& path, Bytes& out);
    bool ReadSpecialFile(const std::string& path, SpecialFile& f);
    bool CheckCompression(const SpecialHeader& header, const std::string& path);
    bool ArchiveMembers(const SpecialFile& f, std::vector<ArchiveMember>& members,
                        std::vector<std::string>& notes);
    bool WriteMembers(const std::vector<ArchiveMember>& members, const std::string& archive,
                      const std::string& dir);

    bool Pack(const std::vector<std::string>& args);
    bool Archive(const std::vector<std::string>& args);
    bool Split(const std::vector<std::string>& args);
    bool List(const std::vector<std::string>& files);
    bool ListOne(const std::string& path);
    bool Unpack(const std::vector<std::string>& args);

    std::ostream& out_;
    std::ostream& err_;
    int status_ = kExitOk;
    std::string message_;
};

bool Run::ReadHostFile(const std::string& path, Bytes& data) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on some systems, so it is ruled out first. The
    // error code form does not throw; a path that does not exist gives false here and is reported
    // by the open below.
    if (fs::is_directory(path, ec)) {
        return Fail(path + ": is a directory");
    }
    // Opened at its end so that tellg gives the size. An empty file gives 0, and the read of 0
    // bytes then succeeds.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return Fail(path + ": cannot open for reading");
    }
    const std::streamoff size = in.tellg();
    data.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) {
        return Fail(path + ": read failed");
    }
    return true;
}

bool Run::WriteHostFile(const std::string& path, std::span<const uint8_t> data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return Fail(path + ": cannot open for writing");
    }
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    // Buffered bytes may reach the disk only at the close, so the stream is tested after it; a
    // full disk could otherwise pass unnoticed.
    out.close();
    if (!out) {
        std::error_code ec;
        // A partly written file is removed so that it cannot be taken for a whole one.
        fs::remove(path, ec);
        return Fail(path + ": write failed");
    }
    return true;
}

bool Run::ParseNumber(const std::string& text, const char* what, long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "12x". An empty text and a number too large for
    // long come back as errors in ec, and "-5" parses but falls to the sign test.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
        return Usage(std::string(what) + " must be a number, not \"" + text + "\"");
    }
    return true;
}

bool Run::FitsSpecialFile(size_t size, const std::string& path) {
    // The limit is 2147483647 bytes. Fail is reached only when the size is over it.
    return size <= INT32_MAX || Fail(path + ": too large for a special file");
}

// Decodes a packed stream (the bytes after a header).
bool Run::Unpacked(std::span<const uint8_t> stream, const std::string& path, Bytes& out) {
    // Unpack passes a vector it has just moved from, whose contents are unspecified; clearing
    // makes it empty for certain.
    out.clear();
    // Only a stream that reaches its end code counts as decoded. After a failure out may hold a
    // part of the data, and the callers drop it.
    switch (lzw::DecodeAll(stream, out)) {
        case lzw::DecodeStatus::Done:
            return true;
        case lzw::DecodeStatus::Truncated:
            return Fail(path + ": packed data ends before its end code");
        default:
            return Fail(path + ": packed data is damaged");
    }
}

// Why the bytes are not a special file (shorter than a header, another header version, an
// unknown type); empty when they are one, with the header filled.
std::string NotSpecial(const Bytes& bytes, SpecialHeader& header) {
    // The length comes first because the other checks read the parsed header. When the file is too
    // short, header is left as it was.
    const auto parsed = SpecialHeader::Parse(bytes);
    if (!parsed) {
        return "shorter than a special file header";
    }
    header = *parsed;
    if (header.version != kHeaderVersion) {
        return "version " + std::to_string(header.version) + ", not " +
               std::to_string(kHeaderVersion);
    }
    if (!IsKnownType(header.type)) {
        return "unknown file type 0x" + Hex(header.type);
    }
    return {};
}

bool Run::ReadSpecialFile(const std::string& path, SpecialFile& f) {
    f.path = path;
    if (!ReadHostFile(path, f.bytes)) {
        return false;
    }
    const std::string reason = NotSpecial(f.bytes, f.header);
    // Fail runs only when there is a reason, so the result is true exactly for a special file of
    // the known version and a known type.
    return reason.empty() || Fail(path + ": " + reason);
}

bool Run::CheckCompression(const SpecialHeader& header, const std::string& path) {
    // Called before Unpacked wherever packed data is read, since Unpacked sees only the stream and
    // not the header that names its compression.
    return header.compression == kCompressionLzw ||
           Fail(path + ": unknown compression type 0x" + Hex(header.compression));
}

// The members of a list archive of any kind, with their installed contents.
bool Run::ArchiveMembers(const SpecialFile& f, std::vector<ArchiveMember>& members,
                         std::vector<std::string>& notes) {
    // Declared outside the branch because data may become a view into it and is read until the end
    // of the loop over the members.
    Bytes unpackedArchive;
    std::span<const uint8_t> data = f.Data();
    if (f.header.type == kPackedListArchive) {
        if (!CheckCompression(f.header, f.path) || !Unpacked(data, f.path, unpackedArchive)) {
            return false;
        }
        // The unpacked bytes begin with a header of their own, which is skipped. subspan must not
        // start past the end, so the length is tested first.
        if (unpackedArchive.size() < kHeaderSize) {
            return Fail(f.path + ": unpacked archive is shorter than its header");
        }
        data = std::span<const uint8_t>(unpackedArchive).subspan(kHeaderSize);
    }
    const ListParse list = ParseListArchive(data);
    if (!list.ok) {
        return Fail(f.path + ": " + list.error);
    }
    for (const ListedMember& m : list.members) {
        // An archive cut short is not a failure here: the member keeps the bytes that are present
        // and a note tells of the rest. With 40 bytes present of 100, the note says the archive
        // ends after 40 of its 100 bytes. A packed member cut this way can still fail in Unpacked.
        if (m.present < static_cast<size_t>(m.size)) {
            notes.push_back(m.name + ": the archive ends after " + std::to_string(m.present) +
                            " of its " + std::to_string(m.size) + " bytes");
        }
        // The start is held to the end of the data, because an offset beyond it is not allowed for
        // subspan.
        const auto content = data.subspan(std::min(m.offset, data.size()), m.present);
        ArchiveMember member{m.name, {}};
        // In this type the members are packed one by one, each behind its own header. The
        // compression type tested is that of the archive's header; the member's header is only
        // stepped over.
        if (f.header.type == kArchiveOfPackedFiles) {
            if (!CheckCompression(f.header, f.path)) {
                return false;
            }
            if (content.size() < kHeaderSize) {
                return Fail(f.path + ": member " + m.name +
                            " is shorter than a packed file header");
            }
            if (!Unpacked(content.subspan(kHeaderSize), f.path + ": " + m.name, member.data)) {
                return false;
            }
        } else {
            member.data.assign(content.begin(), content.end());
        }
        members.push_back(std::move(member));
    }
    return true;
}

bool Run::List(const std::vector<std::string>& files) {
    if (files.empty()) {
        return Usage("--list needs at least one FILE");
    }
    // Every file is listed; one that fails is reported at once and the rest still listed.
    size_t failed = 0;
    for (const std::string& path : files) {
        if (!ListOne(path)) {
            // Printed here because the next failure, or the summary after the loop, replaces the
            // message. Finish then prints just the summary, such as "2 of 5 files could not be
            // listed".
            err_ << "instpack: " << message_ << "\n";
            ++failed;
        }
    }
    if (failed > 0) {
        return Fail(std::to_string(failed) + " of " + std::to_string(files.size()) +
                    " files could not be listed");
    }
    return true;
}

bool Run::ListOne(const std::string& path) {
    SpecialFile f;
    // ReadSpecialFile is not used, because here a file without a valid header is no failure: it is
    // listed as a plain file with the reason.
    f.path = path;
    // SOURCE:PATH is a file inside a diskette source.
    if (std::optional<std::pair<std::string, std::string>> inside = SplitSourcePath(path)) {
        std::string why;
        if (!ReadSourceFile(inside->first, inside->second, f.bytes, why)) {
            return Fail(why);
        }
    } else if (!ReadHostFile(path, f.bytes)) {
        return false;
    }
    const std::string reason = NotSpecial(f.bytes, f.header);
    if (!reason.empty()) {
        out_ << path << ": plain file (" << reason << "), " << f.bytes.size() << " bytes";
        // The hint is meant for a diskette source named by itself, not for a file inside one.
        if (!SplitSourcePath(path) && IsDisketteImageOrArchive(path)) {
            out_ << "; a diskette source: instpack --files " << path << " lists its files, and "
                 << "instpack --list " << path << ":PATH lists one of them";
        }
        out_ << "\n";
        return true;
    }
    out_ << HeaderLine(f) << "\n";
    // Listing decodes the data in full, so the size shown is the real one and damage is found
    // here, not first at unpacking. The header line is already out by then.
    if (f.header.type == kPackedFile) {
        Bytes data;
        if (!CheckCompression(f.header, path) || !Unpacked(f.Data(), path, data)) {
            return false;
        }
        out_ << "  unpacks to " << data.size() << " bytes\n";
    } else if (IsArchive(f.header.type)) {
        std::vector<ArchiveMember> members;
        std::vector<std::string> notes;
        if (!ArchiveMembers(f, members, notes)) {
            return false;
        }
        out_ << "  " << members.size() << (members.size() == 1 ? " member\n" : " members\n");
        for (const ArchiveMember& m : members) {
            // The size is that of the installed contents, after unpacking, not the space the
            // member takes in the archive.
            out_ << "  " << m.name << " " << m.data.size() << "\n";
        }
        for (const std::string& note : notes) {
            out_ << "  note: " << note << "\n";
        }
    } else {
        // Segments are not joined for a listing, so a packed one shows its stored size.
        out_ << "  " << f.Data().size() << " bytes of data in this segment\n";
    }
    return true;
}

bool Run::WriteMembers(const std::vector<ArchiveMember>& members, const std::string& archive,
                       const std::string& dir) {
    // Member names decide paths: only plain DOS names, checked before anything is written.
    for (const ArchiveMember& m : members) {
        // A first pass over all the names, so that a bad name in the last member stops the command
        // before the directory is made or a file written.
        if (!IsPlainDosName(m.name)) {
            return Fail(archive + ": member name \"" + m.name + "\" is not a plain DOS file name");
        }
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // This test decides, not the error code of the creation: a directory that already exists is
    // fine, while a file of that name fails.
    if (!fs::is_directory(dir, ec)) {
        return Fail(dir + ": cannot make the directory");
    }
    for (const ArchiveMember& m : members) {
        const std::string path = (fs::path(dir) / m.name).string();
        // A failure here leaves the members written before it in place.
        if (!WriteHostFile(path, m.data)) {
            return false;
        }
        out_ << path << " " << m.data.size() << "\n";
    }
    return true;
}

bool Run::Unpack(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return Usage("--unpack needs a FILE and a DEST");
    }
    const std::string dest = args.back();
    const std::vector<std::string> files(args.begin(), args.end() - 1);
    SpecialFile first;
    // The type of the first file decides how the rest of the arguments are read: DEST is a file
    // for packed data and segments, but a directory for an archive.
    if (!ReadSpecialFile(files[0], first)) {
        return false;
    }
    const uint8_t type = first.header.type;
    if (type != kSplitFile && type != kSplitPackedFile && files.size() > 1) {
        return Usage("--unpack takes several FILEs only for the segments of a split file");
    }
    if (type == kPackedFile) {
        Bytes data;
        // The chain stops at the first failure, so DEST is not opened until the data has been
        // decoded in full.
        return CheckCompression(first.header, first.path) &&
               Unpacked(first.Data(), first.path, data) && WriteHostFile(dest, data);
    }
    if (IsArchive(type)) {
        std::vector<ArchiveMember> members;
        std::vector<std::string> notes;
        if (!ArchiveMembers(first, members, notes)) {
            return false;
        }
        for (const std::string& note : notes) {
            // Notes go to the error stream here and do not change the exit status; the output
            // stream carries the list of files written.
            err_ << "instpack: note: " << first.path << ": " << note << "\n";
        }
        return WriteMembers(members, first.path, dest);
    }
    // Segments: numbered from 0 in order, all of one type, the last one marked.
    Bytes joined;
    SpecialHeader last = first.header;
    for (size_t n = 0; n < files.size(); ++n) {
        SpecialFile f;
        // The first file was read above to learn the type, so it is not read again.
        if (n == 0) {
            f = first;
        } else if (!ReadSpecialFile(files[n], f)) {
            return false;
        }
        const unsigned number = f.header.segment & ~kLastSegmentBit;
        const bool isLast = (f.header.segment & kLastSegmentBit) != 0;
        // With segments 0, 1 and 2, giving only 0 and 1 fails at 1: it is the final file but lacks
        // the last mark. A single file passes only if it is segment 0 and marked last.
        if (f.header.type != type || number != n || (isLast != (n + 1 == files.size()))) {
            return Fail(f.path + ": segment " + std::to_string(number) + (isLast ? " (last)" : "") +
                        " out of sequence; give every segment, in order");
        }
        // Both calls of Data view the same bytes, so the two iterators form one range. The header
        // of each segment is left out.
        joined.insert(joined.end(), f.Data().begin(), f.Data().end());
        last = f.header;
    }
    // The packed stream runs on across the segments, so it can be decoded only once they are
    // joined. The compression type is taken from the last segment's header.
    if (type == kSplitPackedFile) {
        Bytes packed = std::move(joined);
        if (!CheckCompression(last, files.back()) || !Unpacked(packed, files[0], joined)) {
            return false;
        }
    }
    return WriteHostFile(dest, joined);
}

bool Run::Pack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Usage("--pack needs INPUT and OUTPUT");
    }
    Bytes data;
    // OUTPUT is opened only after INPUT has been read and its size accepted, so a bad input does
    // not destroy an existing output.
    return ReadHostFile(args[0], data) && FitsSpecialFile(data.size(), args[0]) &&
           WriteHostFile(args[1], MakePackedFile(data));
}

bool Run::Archive(const std::vector<std::string>& args) {
    // Inputs may be left out: TYPE and OUTPUT alone make an archive with no members.
    if (args.size() < 2) {
        return Usage("--archive needs TYPE and OUTPUT");
    }
    long type = 0;
    if (!ParseNumber(args[0], "TYPE", type)) {
        return false;
    }
    if (type != kListArchive && type != kPackedListArchive && type != kArchiveOfPackedFiles) {
        return Usage("--archive TYPE must be 1, 3 or 4");
    }
    std::vector<ArchiveMember> members;
    std::set<std::string> names;
    uint64_t total = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        // Only the last part of the path becomes the member name, so a/X.TXT and b/X.TXT collide
        // and the second is refused below.
        const std::string name = UpperDosName(fs::path(args[i]).filename().string());
        if (!IsPlainDosName(name)) {
            return Fail(args[i] + ": \"" + name + "\" is not a plain DOS file name (8.3)");
        }
        if (!names.insert(name).second) {
            return Fail(args[i] + ": a second member named " + name);
        }
        ArchiveMember member{name, {}};
        if (!ReadHostFile(args[i], member.data) || !FitsSpecialFile(member.data.size(), args[i])) {
            return false;
        }
        // Members that fit one by one may not fit together: two of 1500000000 bytes make
        // 3000000000, over the limit. The sum is 64 bits wide and is tested after the loop.
        total += member.data.size();
        members.push_back(std::move(member));
    }
    return FitsSpecialFile(static_cast<size_t>(total), args[1]) &&
           WriteHostFile(args[1], MakeListArchive(static_cast<uint8_t>(type), members));
}

bool Run::Split(const std::vector<std::string>& args) {
    if (args.size() < 4) {
        return Usage("--split needs TYPE, MAXSIZE, INPUT and OUTPUT");
    }
    long type = 0;
    long maxSize = 0;
    if (!ParseNumber(args[0], "TYPE", type)) {
        return false;
    }
    if (type != kSplitFile && type != kSplitPackedFile) {
        return Usage("--split TYPE must be 16 or 19");
    }
    if (!ParseNumber(args[1], "MAXSIZE", maxSize)) {
        return false;
    }
    // Each segment carries a header, so at least one byte must remain for data: 9 is the smallest
    // MAXSIZE taken.
    if (maxSize <= static_cast<long>(kHeaderSize)) {
        return Usage("--split MAXSIZE must be more than the 8 header bytes");
    }
    Bytes data;
    if (!ReadHostFile(args[2], data) || !FitsSpecialFile(data.size(), args[2])) {
        return false;
    }
    const std::vector<Bytes> segments =
        MakeSegments(static_cast<uint8_t>(type), data, static_cast<size_t>(maxSize));
    // No segments at all is how MakeSegments reports that the data needs too many.
    if (segments.empty()) {
        return Fail(args[2] + ": more than " + std::to_string(kMaxSegments) + " segments needed");
    }
    std::vector<std::string> outputs(args.begin() + 3, args.end());
    // A single name with # stands for all the outputs: for three segments "DISK#.PAK" becomes
    // DISK0.PAK, DISK1.PAK and DISK2.PAK. Every # in it is replaced. When several names are given,
    // # is an ordinary character.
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
    // Compared before the first write, so a wrong number of names leaves no files behind.
    if (outputs.size() != segments.size()) {
        return Fail(args[2] + ": makes " + std::to_string(segments.size()) +
                    " segments of at most " + std::to_string(maxSize) + " bytes, but " +
                    std::to_string(outputs.size()) + " OUTPUT names are given");
    }
    for (size_t n = 0; n < segments.size(); ++n) {
        if (!WriteHostFile(outputs[n], segments[n])) {
            return false;
        }
        out_ << outputs[n] << " " << segments[n].size() << "\n";
    }
    return true;
}

int Run::Dispatch(const std::vector<std::string>& args) {
    // -h, --help and --version come before everything else; "--" ends the options.
    for (const std::string& arg : args) {
        // Past this point --help is an operand, as in "--list -- --help".
        if (arg == "--") {
            break;
        }
        if (arg == "-h" || arg == "--help") {
            out_ << usage::PlainText(CommandLineHelp("instpack"));
            return Finish();
        }
        if (arg == "--version") {
            out_ << usage::VersionLine("instpack");
            return Finish();
        }
    }
    if (args.empty()) {
        // The returned false is not needed, as Finish works from the stored status.
        Usage("no command given");
        return Finish();
    }
    const std::string& command = args[0];
    // The command's operands: after "--" anything, before it no other option.
    std::vector<std::string> rest;
    bool operandsOnly = false;
    for (size_t i = 1; i < args.size(); ++i) {
        // Only the first "--" is dropped; a second one is kept as an operand.
        if (!operandsOnly && args[i] == "--") {
            operandsOnly = true;
        } else if (!operandsOnly && ((command == "--image" && args[i] == "--label") ||
                                     (command == "--extract" && args[i] == "--force"))) {
            rest.push_back(args[i]);  // the options a command takes
        } else if (!operandsOnly && args[i].size() > 1 && args[i][0] == '-') {
            Usage("unknown option \"" + args[i] + "\" (a file of that name goes after \"--\")");
            return Finish();
        } else {
            rest.push_back(args[i]);
        }
    }
    // The operations' results are ignored on purpose here: a failure is already stored in the Run,
    // and Finish reads it from there.
    if (command == "--pack") {
        Pack(rest);
    } else if (command == "--archive") {
        Archive(rest);
    } else if (command == "--split") {
        Split(rest);
    } else if (command == "--list") {
        List(rest);
    } else if (command == "--unpack") {
        Unpack(rest);
    } else if (command == "--image" || command == "--files" || command == "--extract") {
        // These commands know nothing of the Run and get only the output stream, so their errors
        // come back in the result.
        CommandResult r = command == "--image"   ? ImageCommand(rest, out_)
                          : command == "--files" ? FilesCommand(rest, out_)
                                                 : ExtractCommand(rest, out_);
        if (r.status != kExitOk) {
            status_ = r.status;
            message_ = r.message;
        }
    } else {
        Usage("unknown command \"" + command + "\"");
    }
    return Finish();
}

// Prints the stored failure, if there is one, and gives the exit status. Dispatch ends here on
// every path, successful or not.
int Run::Finish() {
    if (status_ != kExitOk) {
        err_ << "instpack: " << message_ << "\n";
        if (status_ == kExitUsage) {
            err_ << "Try 'instpack --help'.\n";
        }
    }
    return status_;
}

}  // namespace

int RunInstpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A fresh Run for each call, so no failure carries over from an earlier one.
    Run run(out, err);
    return run.Dispatch(args);
}

}  // namespace instpack
