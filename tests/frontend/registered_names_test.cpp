// The request names of the real webcgi: every handler module linked as
// webcgi links it, its registry compared with tests/frontend/registered_names.txt.

#include "frontend/dispatchreq.h"
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// NVR_SOURCE_DIR is joined to the rest of the path as adjacent string literals.
const char kListPath[] = NVR_SOURCE_DIR "/tests/frontend/registered_names.txt";

// Reads one name per line and strips trailing CR, spaces and tabs. Blank lines and lines starting
// with '#' are skipped. A last line with no newline is still read, because end falls back to the
// text size.
std::vector<std::string> listed_names()
{
    std::vector<std::string> names;
    std::string text = nvrtest::file_text(kListPath);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    }
    return names;
}

// Walks the registry from index 0 until web_registered_row returns null.
std::vector<std::string> registered_names()
{
    std::vector<std::string> names;
    for (int i = 0; const WebReqRow *row = web_registered_row(i); i++)
        names.push_back(row->name);
    return names;
}

std::map<std::string, int> counts(const std::vector<std::string> &names)
{
    std::map<std::string, int> n;
    for (const std::string &name : names)
        n[name]++;
    return n;
}

// Appends "<title>: a b c\n" for the names that pass, each once, in order.
template <typename Keep>
void list_section(std::string *out, const char *title, const std::vector<std::string> &names, Keep keep)
{
    // seen keeps each name once, in order of first appearance. The section is left out when no
    // name passes keep.
    std::string line;
    std::map<std::string, bool> seen;
    for (const std::string &name : names) {
        if (keep(name) && !seen[name]) {
            seen[name] = true;
            line += " " + name;
        }
    }
    if (!line.empty())
        *out += std::string(title) + ":" + line + "\n";
}

// What differs between the list and the registry, section by section; ""
// when they agree name for name and in order.
std::string difference(const std::vector<std::string> &listed, const std::vector<std::string> &registered)
{
    // Positions are compared only when all four sections are empty. In that case both lists hold
    // the same names, each once, so the sizes are equal and registered[i] is in range. For
    // example, listed a b c against registered a c b gives "out of order from entry 2: listed b,
    // registered c".
    const std::map<std::string, int> in_list = counts(listed);
    const std::map<std::string, int> in_registry = counts(registered);
    std::string out;
    list_section(&out, "missing (listed, not registered)", listed,
                 [&](const std::string &n) { return !in_registry.count(n); });
    list_section(&out, "unexpected (registered, not listed)", registered,
                 [&](const std::string &n) { return !in_list.count(n); });
    list_section(&out, "duplicated in the list", listed, [&](const std::string &n) { return in_list.at(n) > 1; });
    list_section(&out, "duplicated in the registry", registered,
                 [&](const std::string &n) { return in_registry.at(n) > 1; });
    if (!out.empty())
        return out;
    for (size_t i = 0; i < listed.size(); i++) {
        if (listed[i] != registered[i])
            return "out of order from entry " + std::to_string(i + 1) + ": listed " + listed[i] + ", registered " +
                   registered[i] + "\n";
    }
    return "";
}

} // namespace

TEST(RegisteredNames, EveryModuleNameOnceInModuleTableOrder)
{
    const std::vector<std::string> listed = listed_names();
    // An empty list means the file could not be read or holds only comments.
    ASSERT_FALSE(listed.empty()) << "cannot read " << kListPath;
    const std::vector<std::string> registered = registered_names();
    // The count the registry reports must match the rows found by walking it.
    EXPECT_EQ(static_cast<size_t>(web_registered_count()), registered.size());
    EXPECT_EQ(difference(listed, registered), "")
        << "the registry of webcgi differs from " << kListPath
        << " (a module table refused at start, for a name taken twice or for want of room, is missing whole)";
}

// Intake takes these requests' uploads the way their rows say; every other
// request takes the ordinary one.
TEST(RegisteredNames, UploadKindsOfTheRows)
{
    // These rows have special upload kinds; every other row must be WEBREQ_UPLOAD_TMP. The kinds
    // are compared as int so that a mismatch prints as a number.
    const std::map<std::string, WebReqUpload> special = {
        {"/1010", WEBREQ_UPLOAD_UNREAD}, {"/6082", WEBREQ_UPLOAD_PRESTORED}, {"/2079", WEBREQ_UPLOAD_PRESTORED},
        {"/1019", WEBREQ_UPLOAD_PART},   {"/oem", WEBREQ_UPLOAD_PART},
    };
    for (int i = 0; const WebReqRow *row = web_registered_row(i); i++) {
        auto it = special.find(row->name);
        const WebReqUpload want = it == special.end() ? WEBREQ_UPLOAD_TMP : it->second;
        EXPECT_EQ(static_cast<int>(row->upload), static_cast<int>(want)) << row->name;
    }
}
