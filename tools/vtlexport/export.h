// The data out, in formats of today: each image as a PNG, each text as UTF-8, and the
// catalogue as JSON beside them, in an output directory of their own.
#pragma once

#include <filesystem>
#include <string>

#include "tools/vtlexport/catalogue.h"
#include "tools/vtlexport/data_readers.h"

namespace vtlexport {

// Writes pixels as an 8-bit RGB PNG; false (error filled) when it cannot be written.
bool WritePng(const std::filesystem::path& path, const Pixels& pixels, std::string& error);

// Writes the images of the catalogue as OUT/images/NAME.png, its texts as
// OUT/texts/MED-ITEM.txt and OUT/catalogue.json, filling in each file's path in OUT. An image
// that cannot be read after all joins the damaged files. false (error filled) when OUT cannot
// be written.
bool ExportCatalogue(const std::filesystem::path& dir, const std::filesystem::path& out,
                     Catalogue& catalogue, std::string& error);

// The catalogue as JSON, with the directory it was read from.
std::string CatalogueJson(const Catalogue& catalogue, const std::string& directory);

// The catalogue as text, for --list.
std::string CatalogueText(const Catalogue& catalogue, const std::string& directory);

}  // namespace vtlexport
