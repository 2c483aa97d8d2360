// Translation tables read from the device's language files.

#include "platform/trans.h"

#include "platform/client_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Built on first use: a request that never translates runs no code for it
// at start-up.
std::vector<std::pair<int, std::string>> &translations()
{
    static std::vector<std::pair<int, std::string>> table;
    return table;
}
bool g_open = false;

// Languages name files of the folder by a word; links among the device's
// files are followed only while they end inside it.
bool safe_language(const char *language) { return language && plain_file_name(language, NAME_NO_DOTS_OR_BACKSLASH); }

bool load(const std::string &language)
{
    const int fd = open_in_folder(TRANS_DIR, language + ".txt", FolderLinks::inside);
    FILE *f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!f) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    std::vector<std::pair<int, std::string>> table;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#')
            continue;
        char *eq = strchr(line, '=');
        if (!eq)
            continue;
        char *end = nullptr;
        const long number = strtol(line, &end, 10);
        if (end == line || end != eq)
            continue;
        std::string text(eq + 1);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        table.emplace_back(static_cast<int>(number), std::move(text));
    }
    fclose(f);
    // A later line for the same number wins.
    std::stable_sort(table.begin(), table.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    translations().clear();
    for (auto &entry : table) {
        if (!translations().empty() && translations().back().first == entry.first)
            translations().back() = std::move(entry);
        else
            translations().push_back(std::move(entry));
    }
    g_open = true;
    return true;
}

} // namespace

int trans_init(const char *language)
{
    trans_deinit();
    if (!safe_language(language))
        return -1;
    std::string lang(language);
    if (load(lang))
        return 0;
    const size_t cut = lang.find_first_of("-_");
    if (cut != std::string::npos && cut > 0 && load(lang.substr(0, cut)))
        return 0;
    return load("en") ? 0 : -1;
}

int trans_get_value(int number, char *text, int size)
{
    if (!text || size <= 0)
        return -1;
    text[0] = '\0';
    if (!g_open)
        return -1;
    auto it = std::lower_bound(translations().begin(), translations().end(), number,
                               [](const auto &entry, int n) { return entry.first < n; });
    if (it == translations().end() || it->first != number)
        return -1;
    snprintf(text, static_cast<size_t>(size), "%s", it->second.c_str());
    return 0;
}

void trans_deinit()
{
    translations().clear();
    translations().shrink_to_fit();
    g_open = false;
}
