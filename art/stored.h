// The pictures stored with the windows, compiled into the programs (library stored_art).
// Names: "pics/<file>" for the looks the windows start with, which are the same bytes as the
// installed file of that name; "stored/..." for pictures that exist only inside the programs
// (frame pieces, page backgrounds, banners, the number dialog's cells, the installer header).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace art {

// The file bytes of the stored picture with that name, or nothing.
std::optional<std::string> StoredPicture(const std::string& name);
// Every stored name, sorted.
std::vector<std::string> StoredPictureNames();

}  // namespace art
