// Every file the generator makes, by name, with its bytes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace art {

using NamedFile = std::pair<std::string, std::string>;  // name, bytes

struct Catalogue {
    std::vector<NamedFile> pics;        // files of the installed "pics" folder (pictures, movies)
    std::vector<NamedFile> storedOnly;  // "stored/..." pictures compiled into the programs
    std::vector<NamedFile> shipped;     // other shipped pictures: "logo.png", "scr.bmp"
};

Catalogue BuildCatalogue();

// True for a "pics" file that is also stored with the windows (every picture, not the movies).
bool IsStoredPicsFile(const std::string& name);

}  // namespace art
