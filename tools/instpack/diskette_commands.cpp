#include "tools/instpack/diskette_commands.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/dos/image/diskette_source.h"
#include "tools/instpack/cli.h"
#include "tools/instpack/diskette_image.h"
#include "tools/instpack/dos_name.h"

namespace instpack {

namespace fs = std::filesystem;
using namespace dos::image;

namespace {

CommandResult Usage(std::string message) {
    return {kExitUsage, std::move(message)};
}
CommandResult Failed(std::string message) {
    return {kExitFailed, std::move(message)};
}

// Visits every file and directory of a volume, parents before their contents.
bool Walk(const Volume& v, std::vector<std::string>& dir,
          const std::function<bool(const std::vector<std::string>&, const VolumeEntry&)>& visit,
          std::string& why) {
    std::vector<VolumeEntry> entries;
    if (v.List(dir, entries) != VolumeStatus::Ok) {
        why = v.problem().empty() ? "a directory cannot be read" : v.problem();
        return false;
    }
    for (const VolumeEntry& e : entries) {
        dir.push_back(e.name);
        bool ok =
            visit(dir, e) && (!e.isDirectory() || dir.size() > 16 || Walk(v, dir, visit, why));
        dir.pop_back();
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string Joined(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (const std::string& p : parts) {
        out += out.empty() ? "" : std::string(1, sep);
        out += p;
    }
    return out;
}

// Where an entry of a volume is extracted below root: every component of its path must be a
// plain DOS name (no ".", "..", separator or control character), so that nothing is written
// outside root. nullopt with the reason, the name escaped, otherwise.
std::optional<fs::path> ExtractTarget(const fs::path& root, const std::vector<std::string>& path,
                                      std::string& why) {
    // Shown with bytes outside printable ASCII, and the backslash, as \xNN.
    auto escaped = [](const std::string& name) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (char c : name) {
            auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b >= 0x7F || c == '\\') {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0x0F];
            } else {
                out += c;
            }
        }
        return out;
    };
    fs::path target = root;
    for (const std::string& part : path) {
        if (!IsPlainDosName(part)) {
            std::string shown;
            for (const std::string& p : path) {
                shown += (shown.empty() ? "" : "\\") + escaped(p);
            }
            why = "\"" + shown + "\" is not a plain DOS file name: nothing of it is written";
            return std::nullopt;
        }
        target /= part;
    }
    return target;
}

// The diskettes of a source, each opened: a host directory is read into a volume of its files.
struct Diskette {
    DisketteMedium medium;
    std::unique_ptr<Volume> volume;  // null for a host directory
};

bool OpenSource(const std::string& source, std::vector<Diskette>& out, std::string& why) {
    std::optional<std::vector<DisketteMedium>> media = ExpandDisketteSource(source, why);
    if (!media) {
        why = source + ": " + why;
        return false;
    }
    for (DisketteMedium& m : *media) {
        Diskette d{m, nullptr};
        if (m.kind != DisketteMedium::Kind::Directory) {
            d.volume = OpenMedium(m, why);
            if (!d.volume) {
                why = m.Name() + ": " + why;
                return false;
            }
        }
        out.push_back(std::move(d));
    }
    return true;
}

}  // namespace

CommandResult ImageCommand(const std::vector<std::string>& args, std::ostream& out) {
    ImageRequest request;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--label") {
            if (i + 1 >= args.size()) {
                return Usage("--label needs TEXT");
            }
            request.label = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3) {
        return Usage("--image needs SIZE, OUTPUT and DIR");
    }
    request.size = positional[0];
    request.output = positional[1];
    request.directory = positional[2];
    std::string why;
    if (!WriteDisketteImage(request, why)) {
        return why.starts_with("--") ? Usage(why) : Failed(why);
    }
    out << request.output.string() << " " << fs::file_size(request.output) << "\n";
    return {};
}

CommandResult FilesCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 1) {
        return Usage("--files needs one SOURCE");
    }
    std::vector<Diskette> diskettes;
    std::string why;
    if (!OpenSource(args[0], diskettes, why)) {
        return Failed(why);
    }
    for (std::size_t n = 0; n < diskettes.size(); ++n) {
        const Diskette& d = diskettes[n];
        out << d.medium.Name();
        if (d.volume && !d.volume->label().empty()) {
            out << " (label " << d.volume->label() << ")";
        }
        out << "\n";
        if (!d.volume) {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(d.medium.path, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                fs::path rel = fs::relative(it->path(), d.medium.path);
                out << "  " << rel.string() << (it->is_directory() ? "\\" : "");
                if (!it->is_directory()) {
                    out << "  " << it->file_size();
                }
                out << "\n";
            }
            continue;
        }
        std::vector<std::string> dir;
        bool ok = Walk(
            *d.volume, dir,
            [&](const std::vector<std::string>& path, const VolumeEntry& e) {
                out << "  " << Joined(path, '\\')
                    << (e.isDirectory() ? "\\" : "  " + std::to_string(e.size)) << "\n";
                return true;
            },
            why);
        if (!ok) {
            return Failed(d.medium.Name() + ": " + why);
        }
    }
    return {};
}

CommandResult ExtractCommand(const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 2) {
        return Usage("--extract needs SOURCE and DEST");
    }
    std::vector<Diskette> diskettes;
    std::string why;
    if (!OpenSource(args[0], diskettes, why)) {
        return Failed(why);
    }
    fs::path dest = args[1];
    std::error_code ec;
    for (std::size_t n = 0; n < diskettes.size(); ++n) {
        const Diskette& d = diskettes[n];
        // Several diskettes go to DEST/DISK1, DEST/DISK2, ...
        fs::path root = diskettes.size() == 1 ? dest : dest / ("DISK" + std::to_string(n + 1));
        fs::create_directories(root, ec);
        if (ec) {
            return Failed(root.string() + ": " + ec.message());
        }
        if (!d.volume) {
            fs::copy(d.medium.path, root,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            if (ec) {
                return Failed(root.string() + ": " + ec.message());
            }
            out << root.string() << "\n";
            continue;
        }
        std::vector<std::string> dir;
        bool ok = Walk(
            *d.volume, dir,
            [&](const std::vector<std::string>& path, const VolumeEntry& e) {
                std::optional<fs::path> checked = ExtractTarget(root, path, why);
                if (!checked) {
                    return false;
                }
                const fs::path& target = *checked;
                if (e.isDirectory()) {
                    fs::create_directories(target, ec);
                    if (ec) {
                        why = target.string() + ": " + ec.message();
                        return false;
                    }
                    return true;
                }
                VolumeFile file = d.volume->OpenFile(e);
                std::vector<std::byte> data(e.size);
                auto got = d.volume->Read(file, 0, data);
                if (!got || *got != e.size) {
                    why = Joined(path, '\\') + ": cannot be read";
                    return false;
                }
                std::ofstream f(target, std::ios::binary | std::ios::trunc);
                f.write(reinterpret_cast<const char*>(data.data()),
                        static_cast<std::streamsize>(data.size()));
                f.close();
                if (!f) {
                    why = target.string() + ": cannot be written";
                    return false;
                }
                out << target.string() << " " << e.size << "\n";
                return true;
            },
            why);
        if (!ok) {
            return Failed(d.medium.Name() + ": " + why);
        }
    }
    return {};
}

}  // namespace instpack
