/*
 * Writes a catalogue out as PNG, text and JSON files, or renders it as a listing. ExportCatalogue
 * reads each image again through HostDirectory, decodes it with DecodeImage and writes it with
 * WritePng, while the texts come from the catalogue already in memory. On the way it changes the
 * catalogue, recording output paths and moving unreadable images to the damaged list.
 * CatalogueJson therefore has to run after those loops, so that the JSON names the files written.
 * CatalogueText and CatalogueJson only read the catalogue and also work on one that was not
 * exported.
 */
#include "tools/vtlexport/export.h"

#include <png.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "tools/vtlexport/host_directory.h"

namespace vtlexport {

namespace {

// Pads with zeros on the left and never shortens: 7 in 5 digits gives 00007, while 123456 stays as
// it is. The size comparison keeps the unsigned subtraction from wrapping.
std::string Padded(int value, int digits) {
    std::string s = std::to_string(value);
    return std::string(s.size() < std::size_t(digits) ? std::size_t(digits) - s.size() : 0, '0') +
           s;
}

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    // Binary mode keeps line ends as they are in the text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test matters: buffered bytes may reach the disk only here, and a failure
    // sets the stream's error state. A failed open is caught by the same test.
    out.close();
    if (!out) {
        error = path.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const Pixels& pixels, std::string& error) {
    // The zeroed structure with its version set is what libpng's simplified interface requires
    // before the other members count.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_RGB;
    const std::string file = path.string();
    // The stride is given in components, three to a pixel, and being positive it means rows run
    // top first, as Pixels stores them. The last argument is null because RGB has no colour map.
    if (png_image_write_to_file(&image, file.c_str(), 0, pixels.rgb.data(),
                                static_cast<png_int_32>(3 * pixels.width), nullptr) == 0) {
        error = file + ": cannot be written: " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ExportCatalogue(const std::filesystem::path& dir, const std::filesystem::path& out,
                     Catalogue& catalogue, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(out / "images", ec);
    std::filesystem::create_directories(out / "texts", ec);
    if (ec) {
        error = out.string() + ": cannot be made: " + ec.message();
        return false;
    }
    const HostDirectory source(dir);
    for (CategoryEntry& category : catalogue.categories) {
        for (ItemEntry& item : category.items) {
            // The iterator moves on only after an image was written; the other branch takes its
            // next position from erase, which invalidates the old one.
            for (auto image = item.images.begin(); image != item.images.end();) {
                std::string reason;
                std::optional<std::vector<std::byte>> bytes = source.Read(image->file, reason);
                // If the read fails, decoding is skipped and reason keeps the read error;
                // otherwise it holds the decoder's.
                std::optional<Pixels> pixels =
                    bytes ? DecodeImage(*bytes, reason) : std::optional<Pixels>();
                if (!pixels) {  // changed since the catalogue was read
                    // The name is copied into the damaged list before erase destroys the entry
                    // that holds it.
                    catalogue.damaged.push_back(DamagedFile{image->file, reason});
                    image = item.images.erase(image);
                    continue;
                }
                // The path is kept relative to the output directory and with forward slashes, so
                // the JSON stays valid when that directory is moved.
                image->png = "images/" + image->file + ".png";
                // A write failure ends the whole export, unlike a damaged image, and leaves the
                // files written so far in place.
                if (!WritePng(out / image->png, *pixels, error)) {
                    return false;
                }
                ++image;
            }
            for (TextEntry& text : item.texts) {
                // The item number keeps texts from one file apart: item 7 of a file named A.MED
                // goes to texts/A-00007.txt. A name without a dot is used whole, since substr
                // accepts npos as a length.
                const std::string stem = text.file.substr(0, text.file.find('.'));
                text.path = "texts/" + stem + "-" + Padded(item.number, 5) + ".txt";
                if (!WriteText(out / text.path, text.text, error)) {
                    return false;
                }
            }
        }
    }
    // Written last, so it holds the paths and damaged files collected above.
    return WriteText(out / "catalogue.json", CatalogueJson(catalogue, dir.string()) + "\n", error);
}

// Uses ordered_json so that keys appear in the order given here and not sorted by name.
std::string CatalogueJson(const Catalogue& catalogue, const std::string& directory) {
    using json = nlohmann::ordered_json;
    json categories = json::array();
    for (const CategoryEntry& c : catalogue.categories) {
        json fields = json::array();
        for (const FieldEntry& f : c.fields) {
            fields.push_back({{"number", f.number},
                              {"name", f.name},
                              {"type", FieldTypeName(f.type)},
                              {"lines", f.lines}});
        }
        json items = json::array();
        for (const ItemEntry& item : c.items) {
            json images = json::array();
            for (const ImageEntry& i : item.images) {
                json image = {{"field", i.field},
                              {"file", i.file},
                              {"form", i.form},
                              {"width", i.width},
                              {"height", i.height}};
                // The path is empty until an export fills it in, and the key is then left out
                // rather than written as an empty string.
                if (!i.png.empty()) {
                    image["png"] = i.png;
                }
                images.push_back(image);
            }
            json texts = json::array();
            for (const TextEntry& t : item.texts) {
                json text = {{"field", t.field}, {"file", t.file}, {"text", t.text}};
                if (!t.path.empty()) {
                    text["path"] = t.path;
                }
                texts.push_back(text);
            }
            items.push_back({{"number", item.number},
                             {"name", item.name},
                             {"images", images},
                             {"texts", texts}});
        }
        categories.push_back(
            {{"number", c.number}, {"name", c.name}, {"fields", fields}, {"items", items}});
    }
    json damaged = json::array();
    for (const DamagedFile& d : catalogue.damaged) {
        damaged.push_back({{"file", d.file}, {"reason", d.reason}});
    }
    const json out = {{"directory", directory},
                      {"format", catalogue.format},
                      {"categories", categories},
                      {"damaged", damaged}};
    // Invalid UTF-8 in a string becomes the replacement character; the library's default handler
    // would throw and lose the whole catalogue.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CatalogueText(const Catalogue& catalogue, const std::string& directory) {
    std::ostringstream out;
    out << directory << ": a data directory of format " << catalogue.format << "\n";
    for (const CategoryEntry& c : catalogue.categories) {
        out << "category " << c.number << " \"" << c.name << "\"\n";
        for (const FieldEntry& f : c.fields) {
            out << "  field " << f.number << " \"" << f.name << "\" " << FieldTypeName(f.type);
            if (f.lines > 1) {
                out << ", " << f.lines << " lines";
            }
            out << "\n";
        }
        for (const ItemEntry& item : c.items) {
            out << "  item " << item.number << " \"" << item.name << "\"\n";
            for (const ImageEntry& i : item.images) {
                out << "    image " << i.file << " (" << i.field << "): " << i.form << ", "
                    << i.width << "x" << i.height << "\n";
            }
            for (const TextEntry& t : item.texts) {
                // Gives the size in bytes of the string held, which can exceed its number of
                // characters.
                out << "    text " << t.file << " (" << t.field << "), " << t.text.size()
                    << " bytes\n";
            }
        }
    }
    for (const DamagedFile& d : catalogue.damaged) {
        out << "damaged: " << d.file << " " << d.reason << "\n";
    }
    return out.str();
}

}  // namespace vtlexport
