// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/data_directories.h"

#include "common/data_directories_parts.h"

// Looks files up in the current directory, then in a platform-supplied list that is built on the
// first call and kept until exit; the lookup and the text naming the places walk that same list in
// the same order.
const std::vector<std::string> &data_directories() {
    static const std::vector<std::string> directories = data_search_list();
    return directories;
}

std::string find_data_file(const std::string &name) {
    if (data_path_exists(name)) return name;
    for (const std::string &directory : data_directories())
        if (data_path_exists(directory + "/" + name)) return directory + "/" + name;
    return "";
}

std::string data_search_places() {
    std::string here = data_current_directory();
    std::string places = "the current directory";
    if (!here.empty()) places += " (" + here + ")";
    for (const std::string &directory : data_directories()) places += ", " + directory;
    return places;
}
